#pragma once

#include "ui/agentsettings/ProvidersAuthTab.h"

/** A direct HTTP provider used with the user's own key: enable toggle, status, a masked key field
    with Save Key and Clear Key, Test and, for instances the user added, Remove. The key goes to the
    backend once and the field is emptied; the row keeps no copy. Where the key is kept is what the
    backend reports: the credential store, or its memory until it stops. */
class AgentSettingsContent::ProvidersAuthTab::ByokProviderRow : public juce::Component
{
public:
    static constexpr int rowHeight = 62;

    ByokProviderRow (ProvidersAuthTab& tab, AgentSettingsContent& content, const juce::String& providerId,
                     const juce::String& displayName, const juce::String& modelId, const juce::String& authStatus,
                     bool enabled, bool requiresApiKey, bool hasApiKey, bool custom, bool keysInMemory = false);

    void setTestBusy (bool busy);
    void applyProbeStatus (const juce::String& authStatus, bool available);

    juce::ToggleButton& getToggle() noexcept { return toggle; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextEditor& getKeyField() noexcept { return keyField; }
    juce::TextButton& getSaveKeyButton() noexcept { return saveKeyButton; }
    juce::TextButton& getClearKeyButton() noexcept { return clearKeyButton; }
    juce::TextButton& getTestButton() noexcept { return testButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showConfiguredStatus (const juce::String& authStatus, bool enabled);
    void showKeyringLocked();
    void setStatus (const juce::String& text, juce::uint32 colour);
    juce::String nameForStatus() const;
    void toggleClicked();
    void removeClicked();
    void saveKeyClicked();
    void clearKeyClicked();
    void testClicked();

    ProvidersAuthTab& tab;
    AgentSettingsContent& content;
    juce::String providerId, displayName;
    bool requiresApiKey = true, hasApiKey = false, custom = false;
    juce::ToggleButton toggle;
    juce::Label statusLabel;
    juce::TextEditor keyField;
    juce::TextButton saveKeyButton{ "Save Key" }, clearKeyButton{ "Clear Key" }, testButton{ "Test" },
        removeButton{ "Remove" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ByokProviderRow)
};
