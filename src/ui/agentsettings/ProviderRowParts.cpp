#include "ui/agentsettings/ProviderRowParts.h"

#include "ui/agentsettings/AgentSettingsStyle.h"

namespace ProviderRowParts
{
void setUpToggle (juce::ToggleButton& toggle, const juce::String& caption, bool enabled)
{
    toggle.setButtonText (caption);
    toggle.setToggleState (enabled, juce::dontSendNotification);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (AgentSettingsColours::text));
}

void setUpStatusLabel (juce::Label& label)
{
    label.setFont (juce::Font (11.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centredRight);
}

void setStatus (juce::Label& label, const juce::String& text, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
}

void setBusy (juce::TextButton& button, bool busy, const juce::String& busyText, const juce::String& idleText)
{
    button.setEnabled (! busy);
    button.setButtonText (busy ? busyText : idleText);
}

juce::String nameFor (const juce::String& displayName, const juce::String& providerId)
{
    return displayName.isNotEmpty() ? displayName : providerId;
}

void startProbe (AgentSettingsContent::ProvidersAuthTab& tab, AgentSettingsContent& content,
                 const juce::String& providerId, juce::TextButton& testButton, const juce::String& statusText)
{
    if (tab.isProbePending (providerId))
        return;

    tab.markProbePending (providerId);
    setBusy (testButton, true, "Testing...", "Test");
    tab.setStatusText (statusText, juce::Colour (AgentSettingsColours::dimText));

    if (auto& send = content.getLink().onProviderProbe)
        send (providerId);
}
} // namespace ProviderRowParts
