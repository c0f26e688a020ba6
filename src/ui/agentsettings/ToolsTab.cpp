/*
 * Lists the tools of a settings snapshot as rows under one heading and sends a row's state
 * whenever its switch or policy box changes. refreshFromSettings deletes the old rows, builds new
 * ones and runs the layout; a row then talks to the host directly, without going through the tab.
 * Policies travel as text but are held as combo box item ids, and two small static functions
 * convert between them.
 */
#include "ui/agentsettings/ToolsTab.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"

ToolsTab::ToolRowComponent::ToolRowComponent (SettingsCardHost& hostToUse, const juce::String& id,
                                              const juce::String& name, bool enabled, const juce::String& policy)
    : toolId (id), host (hostToUse)
{
    // The starting values are set without notification, and the callbacks are attached last, so
    // building a row from a snapshot does not send that snapshot back.
    toggle.setButtonText (name);
    toggle.setToggleState (enabled, juce::dontSendNotification);
    toggle.setColour (juce::ToggleButton::textColourId, SettingsColours::text);
    // These ids must match policyItemFor and policyTextFor. They start at 1 because a JUCE combo
    // box uses 0 for no selection.
    policyCombo.addItem ("Allow", 1);
    policyCombo.addItem ("Ask", 2);
    policyCombo.addItem ("Deny", 3);
    policyCombo.setSelectedId (policyItemFor (policy), juce::dontSendNotification);
    addAndMakeVisible (toggle);
    addAndMakeVisible (policyCombo);

    toggle.onClick = [this] { sendUpdate(); };
    policyCombo.onChange = [this] { sendUpdate(); };
}

int ToolsTab::ToolRowComponent::policyItemFor (const juce::String& policy)
{
    // The match is case-sensitive: "Allow" gives 2, and the row's next update then carries "ask".
    return policy == "allow" ? 1 : policy == "deny" ? 3 : 2;
}

juce::String ToolsTab::ToolRowComponent::policyTextFor (int itemId)
{
    // Undoes policyItemFor for ids 1 to 3; the no-selection id 0 also becomes "ask".
    return itemId == 1 ? "allow" : itemId == 3 ? "deny" : "ask";
}

void ToolsTab::ToolRowComponent::sendUpdate()
{
    if (host.onSettingsUpdate == nullptr)
        return;

    // Both controls are read afresh, so a change to one also sends the current state of the other.
    host.onSettingsUpdate (settingsJsonText (settingsObject (
        { { "update_tool", settingsObject ({ { "tool_id", toolId },
                                             { "enabled", toggle.getToggleState() },
                                             { "permission_policy", policyTextFor (policyCombo.getSelectedId()) } }) } })));
}

void ToolsTab::ToolRowComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The combo box takes its width first and the toggle gets the rest. A row of 300 by 28 puts
    // the box at x = 216, 84 wide and 24 high, and leaves the toggle 210 after the gap of 6.
    const int comboW = juce::jmin (84, w);
    policyCombo.setBounds (w - comboW, 2, comboW, juce::jmax (0, h - 4));
    const int left = w - comboW;
    toggle.setBounds (0, 0, juce::jmax (0, left - juce::jmin (6, left)), h);
}

//==============================================================================
ToolsTab::ToolsTab (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

void ToolsTab::refreshFromSettings (const juce::var& snapshot)
{
    // Take the rows off the page before the owning array deletes them. A snapshot that is not an
    // object then leaves the page without rows.
    list.removeAllChildren();
    children.clear();

    if (! jsonfields::isObject (snapshot))
        return;

    // The heading must be added first, since resized gives index 0 the heading's height.
    auto* heading = new juce::Label();
    styleSettingsLabel (*heading, "Tools & Permission Policies", 12.5f, true, SettingsColours::sectionHeading);
    children.add (heading);
    list.addAndMakeVisible (heading);

    // The returned var is a temporary, but arrays in a var are reference counted, and the snapshot
    // holds this one throughout the loop.
    if (const auto* tools = snapshot.getProperty ("tools", {}).getArray())
        for (const auto& tool : *tools)
        {
            if (! jsonfields::isObject (tool))
                continue;

            auto* row = new ToolRowComponent (host, jsonfields::text (tool, "tool_id"), jsonfields::text (tool, "name"),
                                              static_cast<bool> (tool.getProperty ("enabled", false)),
                                              jsonfields::text (tool, "permission_policy"));
            children.add (row);
            list.addAndMakeVisible (row);
        }

    resized();
}

void ToolsTab::resized()
{
    viewport.setBounds (getLocalBounds().reduced (10));
    const int listW = juce::jmax (200, viewport.getWidth() - 18);
    int y = 4;
    int lastBottom = 0;

    for (int i = 0; i < children.size(); ++i)
    {
        // The heading takes 4 to 26, the first tool 29 to 57 and the second 60 to 88, which makes
        // the list at least 97 high.
        const int h = i == 0 ? 22 : 28;
        children[i]->setBounds (4, y, listW - 8, h);
        lastBottom = y + h;
        y = lastBottom + 3;
    }

    list.setSize (listW, juce::jmax (viewport.getHeight(), children.isEmpty() ? 0 : lastBottom + 9));
}
