#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Tools" tab: the agent's tools, each with an on/off switch and an Allow/Ask/Deny policy. Each row
    change is sent at once; the rows are rebuilt from every snapshot. */
class ToolsTab : public juce::Component
{
public:
    class ToolRowComponent : public juce::Component
    {
    public:
        ToolRowComponent (SettingsCardHost& host, const juce::String& toolId, const juce::String& name, bool enabled,
                          const juce::String& policy);

        void sendUpdate();
        void resized() override;

        /** "allow" selects Allow and "deny" Deny (exact text); anything else is Ask. */
        static int policyItemFor (const juce::String& policy);
        static juce::String policyTextFor (int itemId);

        const juce::String toolId;
        juce::ToggleButton toggle;
        juce::ComboBox policyCombo;

    private:
        SettingsCardHost& host;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolRowComponent)
    };

    explicit ToolsTab (SettingsCardHostPtr host);

    void refreshFromSettings (const juce::var& snapshot);
    void resized() override;

    juce::Viewport viewport;
    juce::Component list;
    juce::OwnedArray<juce::Component> children;

private:
    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolsTab)
};
