/*
 * Shows stored memories as rows and passes the user's changes to the host as JSON text.
 * setMemories rebuilds the rows from a reply, and resized gives them their places. Forget,
 * Remember and Clear All send memory feedback, while the learning switch goes out as a settings
 * update. None of these actions edits the list itself: it changes only when setMemories is called
 * again.
 */
#include "ui/agentsettings/MemoryTab.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"

#include <cmath>

MemoryTab::MemoryRowComponent::MemoryRowComponent (SettingsCardHost& hostToUse, const juce::String& id,
                                                   const juce::String& text)
    : memoryId (id), host (hostToUse)
{
    styleSettingsLabel (label, text, 12.0f, false, SettingsColours::text);
    styleSettingsButton (forgetButton, false);
    forgetButton.onClick = [this] { forget(); };
    addAndMakeVisible (label);
    addAndMakeVisible (forgetButton);
}

// Only sends the request; the row stays visible until the list is rebuilt.
void MemoryTab::MemoryRowComponent::forget()
{
    if (host.onMemoryFeedback != nullptr)
        host.onMemoryFeedback (settingsJsonText (settingsObject ({ { "action", "forget" }, { "memory_id", memoryId } })));
}

// The button takes its 64 pixels first and the label gets the rest less a gap of 6: at width 300
// the label is 230 wide. At 64 or less the label has no width at all.
void MemoryTab::MemoryRowComponent::resized()
{
    const int w = getWidth();
    const int buttonW = juce::jmin (64, w);
    forgetButton.setBounds (w - buttonW, 1, buttonW, juce::jmax (0, getHeight() - 2));
    const int left = w - buttonW;
    label.setBounds (0, 0, juce::jmax (0, left - juce::jmin (6, left)), getHeight());
}

//==============================================================================
MemoryTab::MemoryTab (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    learningToggle.setToggleState (true, juce::dontSendNotification);
    learningToggle.setColour (juce::ToggleButton::textColourId, SettingsColours::text);
    learningToggle.onClick = [this] { sendLearningToggle(); };
    // The list is a member of this tab, so the viewport must not own it; passing true would have
    // it deleted twice.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    styleSettingsTextEditor (ruleEditor, "Remember explicit studio rule (e.g. Always leave -6 dB headroom)");
    styleSettingsButton (rememberButton, true);
    styleSettingsButton (clearAllButton, false);
    rememberButton.onClick = [this] { rememberRule(); };
    clearAllButton.onClick = [this] { clearAll(); };

    for (auto* c : std::initializer_list<juce::Component*> { &learningToggle, &viewport, &ruleEditor, &rememberButton,
                                                            &clearAllButton })
        addAndMakeVisible (c);
}

// A confidence of 0.875 reads as 88%. NaN and infinity become 0, since lround has no defined
// result for them, and the clamp keeps the rounded value within a 32-bit long.
juce::String MemoryTab::rowText (const juce::String& value, const juce::String& source, double confidence)
{
    const auto percent = std::isfinite (confidence) ? std::lround (juce::jlimit (-1.0e9, 1.0e9, confidence * 100.0)) : 0L;
    return value + "  [" + source + " | " + juce::String (percent) + "%]";
}

// Old rows go first, whatever the reply holds. A reply that is not an object, or has no "memories"
// array, leaves the list blank; the hint about no memories appears only for an array that is
// present and empty.
void MemoryTab::setMemories (const juce::var& reply)
{
    list.removeAllChildren();
    children.clear();

    if (! jsonfields::isObject (reply))
        return;

    if (const auto* memories = reply.getProperty ("memories", {}).getArray())
    {
        if (memories->isEmpty())
        {
            auto* empty = new juce::Label();
            styleSettingsLabel (*empty,
                                "No memories stored yet. Orvane learns progressively as you produce, or add a rule below.",
                                12.0f, false, SettingsColours::dimmed);
            // The hint is kept in the same array as the rows, so resized places it and the next
            // call deletes it like one of them.
            children.add (empty);
            list.addAndMakeVisible (empty);
        }

        for (const auto& memory : *memories)
        {
            if (! jsonfields::isObject (memory))
                continue;

            auto* row = new MemoryRowComponent (host, jsonfields::text (memory, "memory_id"),
                                                rowText (jsonfields::text (memory, "value"), jsonfields::text (memory, "source"),
                                                         static_cast<double> (memory.getProperty ("confidence", 0.0))));
            children.add (row);
            list.addAndMakeVisible (row);
        }
    }

    // New rows have no bounds yet and would stay invisible without this layout pass.
    resized();
}

void MemoryTab::applySettings (const juce::var& snapshot)
{
    learningToggle.setToggleState ((bool) snapshot.getProperty ("progressive_learning_enabled", false),
                                   juce::dontSendNotification);
}

void MemoryTab::sendFeedback (const juce::var& object)
{
    if (host.onMemoryFeedback != nullptr)
        host.onMemoryFeedback (settingsJsonText (object));
}

void MemoryTab::sendLearningToggle()
{
    if (host.onSettingsUpdate != nullptr)
        host.onSettingsUpdate (
            settingsJsonText (settingsObject ({ { "progressive_learning_enabled", learningToggle.getToggleState() } })));
}

// Blank input is ignored and left in the editor. The rule is copied before the editor is cleared.
void MemoryTab::rememberRule()
{
    const auto rule = ruleEditor.getText().trim();
    if (rule.isEmpty())
        return;

    sendFeedback (settingsObject ({ { "action", "remember" }, { "value", rule }, { "category", "workflow_rule" } }));
    clearSettingsEditor (ruleEditor);
}

void MemoryTab::clearAll()
{
    sendFeedback (settingsObject ({ { "action", "clear" } }));
}

// Fixed strips are cut from the edges first, so the rule editor and the viewport absorb any change
// in size.
void MemoryTab::resized()
{
    auto area = getLocalBounds().reduced (10);
    learningToggle.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    auto row = area.removeFromBottom (28);
    clearAllButton.setBounds (row.removeFromRight (80));
    row.removeFromRight (6);
    rememberButton.setBounds (row.removeFromRight (86));
    row.removeFromRight (6);
    ruleEditor.setBounds (row);
    area.removeFromBottom (8);
    viewport.setBounds (area);

    // The 18 pixels leave room for the vertical scroll bar: a viewport 380 wide gives a list of
    // 362 and rows of 354.
    const int listW = juce::jmax (200, viewport.getWidth() - 18);
    int y = 4;
    int lastBottom = 0;
    for (auto* child : children)
    {
        child->setBounds (4, y, listW - 8, 26);
        lastBottom = y + 26;
        // Rows are 26 high with 3 pixels between them. Three rows start at 4, 33 and 62 and end at
        // 88, so the list is 97 high unless the viewport is taller.
        y += 29;
    }
    list.setSize (listW, juce::jmax (viewport.getHeight(), children.isEmpty() ? 0 : lastBottom + 9));
}
