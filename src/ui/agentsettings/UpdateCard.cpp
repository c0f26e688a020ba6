/*
 * Shows whether an update is available and passes clicks on its two buttons to the content's
 * callbacks. formatUpdateStatusText sets the label, the install button and its tooltip together,
 * while showStatusLabel changes the label alone. Click handlers report progress on the tab's
 * status line rather than on the card's label, and the checking and installing themselves are left
 * to the callbacks.
 */
#include "ui/agentsettings/UpdateCard.h"

#include "backend/UpdateClient.h"
#include "ui/agentsettings/AgentSettingsStyle.h"

using Card = AgentSettingsContent::ProvidersAuthTab::UpdateCard;

namespace
{
// Until a check has answered, nothing is known about newer releases.
const juce::String notCheckedText = juce::String ("Orvane v") + UpdateClient::installedVersion + " - updates not checked yet";
const juce::String installTooltip ("Download, verify SHA-256 checksum, and launch the Orvane upgrade installer");
} // namespace

Card::UpdateCard (ProvidersAuthTab& ownerTab, AgentSettingsContent& ownerContent) : tab (ownerTab), content (ownerContent)
{
    statusLabel.setText (notCheckedText, juce::dontSendNotification);
    statusLabel.setFont (juce::Font (12.5f, juce::Font::bold));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (idleColour));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // Long text may be squeezed to 70 percent of its width before the label shortens it.
    statusLabel.setMinimumHorizontalScale (0.7f);

    styleSettingsButton (checkButton, false);
    checkButton.setTooltip ("Check Orvane update manifest for a newer verified release");
    checkButton.onClick = [this] { checkUpdatesClicked(); };

    styleSettingsButton (installButton, true);
    installButton.setTooltip (installTooltip);
    // Stays disabled until formatUpdateStatusText is told that an update is available.
    installButton.setEnabled (false);
    installButton.onClick = [this] { installUpdateClicked(); };

    addAndMakeVisible (statusLabel);
    addAndMakeVisible (checkButton);
    addAndMakeVisible (installButton);
}

void Card::formatUpdateStatusText (const juce::String& status, bool updateAvailable, const juce::String& latestVersion)
{
    const auto text = status.trim();
    const auto latest = latestVersion.trim();
    const juce::Colour colour (updateAvailable ? availableColour : idleColour);

    // A given status wins over the built texts, but the colour still follows updateAvailable. A
    // blank status with updateAvailable true and version " 1.4.0 " shows "Update v1.4.0 available"
    // in green; without a version the number is left out.
    if (text.isNotEmpty())
        showStatusLabel (text, colour);
    else if (updateAvailable)
        showStatusLabel (latest.isNotEmpty() ? "Update v" + latest + " available" : juce::String ("Update available"), colour);
    else
        showStatusLabel (notCheckedText, colour);

    // Depends on the flag alone, so a custom status text cannot enable the button.
    installButton.setEnabled (updateAvailable);
    installButton.setTooltip (updateAvailable && latest.isNotEmpty() ? "Download, verify SHA-256, and install Orvane v" + latest
                                                                     : installTooltip);
}

void Card::showStatusLabel (const juce::String& text, juce::Colour colour)
{
    // The install button is left as it was, so progress texts can change without altering whether
    // an install may start.
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void Card::checkUpdatesClicked()
{
    // Set before the callback runs, so that any status the callback reports is not overwritten by
    // this one.
    tab.setStatusText ("Checking for Orvane updates...", juce::Colour (idleColour));

    if (content.onCheckForUpdates != nullptr)
        content.onCheckForUpdates();
}

void Card::installUpdateClicked()
{
    // The handler is public and can be called without a click, so the button's state is checked
    // here too.
    if (! installButton.isEnabled())
        return;

    tab.setStatusText ("Downloading and verifying Orvane update...", juce::Colour (idleColour));

    if (content.onInstallUpdate != nullptr)
        content.onInstallUpdate();
}

void Card::paint (juce::Graphics& g) { paintSettingsCard (g, getWidth(), getHeight()); }

void Card::resized()
{
    auto area = getLocalBounds().reduced (10, 8);
    // Space is cut from the right and the label gets what remains. A card 500 wide leaves 480
    // inside, so both buttons are 118: install spans 372 to 490, check 248 to 366, and the label
    // 10 to 240. At 220 wide the buttons shrink to 50, and the gaps are capped by the space left.
    const int buttonWidth = juce::jmin (118, juce::jmax (0, area.getWidth() / 4));
    installButton.setBounds (area.removeFromRight (buttonWidth));
    area.removeFromRight (juce::jmin (6, area.getWidth()));
    checkButton.setBounds (area.removeFromRight (juce::jmin (buttonWidth, area.getWidth())));
    area.removeFromRight (juce::jmin (8, area.getWidth()));
    statusLabel.setBounds (area);
}
