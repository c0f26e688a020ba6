#pragma once

#include "ui/agentsettings/ProvidersAuthTab.h"

/** What the BYOK and ACP provider rows share: their toggle and status label, busy Test buttons and
    the probe a Test click starts. */
namespace ProviderRowParts
{
void setUpToggle (juce::ToggleButton& toggle, const juce::String& caption, bool enabled);
void setUpStatusLabel (juce::Label& label);
void setStatus (juce::Label& label, const juce::String& text, juce::uint32 colour);
void setBusy (juce::TextButton& button, bool busy, const juce::String& busyText, const juce::String& idleText);

/** The display name, or the id when it has none. */
juce::String nameFor (const juce::String& displayName, const juce::String& providerId);

/** A Test click: nothing while a probe of the id is pending, else marks it, shows the text and asks. */
void startProbe (AgentSettingsContent::ProvidersAuthTab& tab, AgentSettingsContent& content,
                 const juce::String& providerId, juce::TextButton& testButton, const juce::String& statusText);
} // namespace ProviderRowParts
