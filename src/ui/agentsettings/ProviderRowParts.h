#pragma once

#include "ui/agentsettings/ProvidersAuthTab.h"

#include <functional>

/** What the BYOK and ACP provider rows share: their toggle and status label, busy Test buttons and
    the probe a Test click starts. */
namespace ProviderRowParts
{
/** Adds the enable toggle (captioned, clicks going to onToggle) and the status label to the row. */
void addToggleAndStatus (juce::Component& row, juce::ToggleButton& toggle, const juce::String& caption, bool enabled,
                         std::function<void()> onToggle, juce::Label& statusLabel);
/** Adds the Remove button, shown only for a provider the user added. */
void addRemoveButton (juce::Component& row, juce::TextButton& removeButton, bool custom, std::function<void()> onRemove);
void setStatus (juce::Label& label, const juce::String& text, juce::uint32 colour);
void setBusy (juce::TextButton& button, bool busy, const juce::String& busyText, const juce::String& idleText);

/** The display name, or the id when it has none. */
juce::String nameFor (const juce::String& displayName, const juce::String& providerId);

/** A Test click: nothing while a probe of the id is pending, else marks it, shows the text and asks. */
void startProbe (AgentSettingsContent::ProvidersAuthTab& tab, AgentSettingsContent& content,
                 const juce::String& providerId, juce::TextButton& testButton, const juce::String& statusText);
} // namespace ProviderRowParts
