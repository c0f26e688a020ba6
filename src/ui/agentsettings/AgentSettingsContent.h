#pragma once

#include "agent/AgentSettingsLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The agent settings dialog's content: five tabs over the backend's agent settings. Every user
    action leaves through the link's callbacks and every backend reply comes in through the reply
    methods below, which parse it and hand it to the pages that registered for it with the link.
    Message thread only. */
class AgentSettingsContent : public juce::Component
{
public:
    class ProvidersAuthTab;
    class SkillsKbTab;
    class ToolsTab;
    class UsagePrivacyTab;
    class MemoryTab;

    enum TabIndex
    {
        providersTab = 0,
        skillsTab,
        toolsTab,
        usageTab,
        memoryTab,
        numTabs
    };

    static juce::StringArray getTabNames();

    AgentSettingsContent();
    ~AgentSettingsContent() override;

    /** The callbacks, the JSON-RPC client and the reply handlers that every page shares. */
    AgentSettingsLink& getLink() noexcept { return link; }

    //==============================================================================
    // Replies, as JSON text; anything but a JSON object is dropped.
    void onAgentSettingsSnapshot (const juce::String& json);
    void onAgentSettingsRegistry (const juce::String& json);
    void onAgentSettingsProbeResult (const juce::String& json);
    void onAgentSettingsLoginResult (const juce::String& json);
    void onAgentSettingsMemories (const juce::String& json);
    void onAgentSettingsUsage (const juce::String& json);
    void onAgentSettingsRsiStatus (const juce::String& json);

    /** The providers page's status line: error colour, dimmed for a text ending in "...", else success. */
    void showStatusMessage (const juce::String& text, bool isError);
    static juce::Colour statusColourFor (const juce::String& text, bool isError);

    /** The update card's two states (available or idle), when the providers page exists. */
    void setUpdateStatus (const juce::String& status, bool updateAvailable, const juce::String& latestVersion);
    /** The update card's status label alone, in the given colour. */
    void showUpdateLabel (const juce::String& text, juce::Colour colour);
    /** Set by the opener: the update card's "Check Updates" and "Install Update". */
    std::function<void()> onCheckForUpdates, onInstallUpdate;

    /** Shows the neural-stems section of the providers page and keeps it in view for 1,800 ms. */
    void highlightProvidersSection();
    void showProvidersTab();
    void requestNeuralStemsStatus();
    void startNeuralStemsProbe();
    bool isStemsProbed() const noexcept { return stemsProbed; }

    //==============================================================================
    // Pages
    /** Puts a page into one of the tabs; the tab owns it from then on. */
    void setTabPage (int index, std::unique_ptr<juce::Component> page);
    juce::Component* getTabPage (int index) const;
    ProvidersAuthTab* getProvidersTab() const noexcept { return providersPage; }
    juce::TabbedComponent& getTabs() noexcept { return tabs; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AgentSettingsLink link;
    bool stemsProbed = false;
    juce::TabbedComponent tabs{ juce::TabbedButtonBar::TabsAtTop };
    ProvidersAuthTab* providersPage = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentSettingsContent)
};

/** Fills the tabs and cards that other classes of the dialog provide; the content's constructor
    calls it once after the providers page exists. Defined in AgentSettingsPages.cpp. */
void installAgentSettingsPages (AgentSettingsContent& content);
