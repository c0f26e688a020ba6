/*
 * Fills in the child controls that both kinds of provider row own themselves, and starts a probe
 * for a row's Test button. The helpers keep no state: a pending probe is recorded in the tab,
 * which later frees the button through its own row lookup.
 */
#include "ui/agentsettings/ProviderRowParts.h"

#include "ui/agentsettings/AgentSettingsStyle.h"

namespace ProviderRowParts
{
void addToggleAndStatus (juce::Component& row, juce::ToggleButton& toggle, const juce::String& caption, bool enabled,
                         std::function<void()> onToggle, juce::Label& statusLabel)
{
    toggle.setButtonText (caption);
    toggle.setToggleState (enabled, juce::dontSendNotification);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (AgentSettingsColours::text));
    toggle.onClick = std::move (onToggle);
    row.addAndMakeVisible (toggle);

    statusLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    statusLabel.setJustificationType (juce::Justification::centredRight);
    row.addAndMakeVisible (statusLabel);
}

void addRemoveButton (juce::Component& row, juce::TextButton& removeButton, bool custom, std::function<void()> onRemove)
{
    styleSettingsButton (removeButton, false);
    removeButton.onClick = std::move (onRemove);
    row.addChildComponent (removeButton);
    // addChildComponent adds the button without showing it, so this line alone decides whether it
    // appears.
    removeButton.setVisible (custom);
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

// The mark is set before the request goes out, so a reply that arrives during send already finds
// it and can clear it. With no handler set nothing is sent, and the mark lapses at the tab's
// deadline.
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
