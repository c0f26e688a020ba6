#pragma once

#include "ui/agentsettings/ProvidersAuthTab.h"

/** The update state of the providers page: a status label and the "Check Updates" and "Install
    Update" buttons, which call the content's update callbacks. Message thread only. */
class AgentSettingsContent::ProvidersAuthTab::UpdateCard : public juce::Component
{
public:
    static constexpr juce::uint32 availableColour = 0xff4caf50;
    static constexpr juce::uint32 idleColour = 0xffa6a6b2;
    static constexpr int cardHeight = 44;

    UpdateCard (ProvidersAuthTab& tab, AgentSettingsContent& content);

    /** Chooses one of the two states: update available (green, install enabled) or idle (grey). */
    void formatUpdateStatusText (const juce::String& status, bool updateAvailable, const juce::String& latestVersion);
    /** The label alone, as the prompt panel's update flow reports its steps. */
    void showStatusLabel (const juce::String& text, juce::Colour colour);

    void checkUpdatesClicked();
    void installUpdateClicked();

    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    juce::TextButton& getInstallButton() noexcept { return installButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ProvidersAuthTab& tab;
    AgentSettingsContent& content;
    juce::Label statusLabel;
    juce::TextButton checkButton{ "Check Updates" }, installButton{ "Install Update" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCard)
};
