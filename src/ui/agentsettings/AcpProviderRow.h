#pragma once

#include "ui/agentsettings/ProvidersAuthTab.h"

/** A command-line agent host reached over ACP: enable toggle, status, Test, Sign In and, for hosts
    the user added, Remove. A legacy host (one without a provider id) uses the older action names. */
class AgentSettingsContent::ProvidersAuthTab::AcpProviderRow : public juce::Component
{
public:
    static constexpr int rowHeight = 32;

    AcpProviderRow (ProvidersAuthTab& tab, AgentSettingsContent& content, const juce::String& id,
                    const juce::String& displayName, const juce::String& command, const juce::String& authStatus,
                    bool enabled, bool custom, bool legacy);

    void setTestBusy (bool busy);
    void setSignInBusy (bool busy);
    void applyProbeStatus (const juce::String& authStatus, bool available);

    bool isLegacy() const noexcept { return legacy; }
    juce::ToggleButton& getToggle() noexcept { return toggle; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getTestButton() noexcept { return testButton; }
    juce::TextButton& getSignInButton() noexcept { return signInButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    void resized() override;

private:
    void showConfiguredStatus (const juce::String& authStatus, bool enabled);
    void setStatus (const juce::String& text, juce::uint32 colour);
    juce::String nameForStatus() const;
    void toggleClicked();
    void removeClicked();
    void testClicked();
    void signInClicked();

    ProvidersAuthTab& tab;
    AgentSettingsContent& content;
    juce::String providerId, displayName;
    bool custom = false, legacy = false;
    juce::ToggleButton toggle;
    juce::Label statusLabel;
    juce::TextButton testButton{ "Test" }, signInButton{ "Sign In" }, removeButton{ "Remove" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcpProviderRow)
};
