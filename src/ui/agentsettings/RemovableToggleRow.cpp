/*
 * A row shows a toggle and, if it is removable, a Remove button at its right edge, and forwards
 * clicks to the two callbacks given at construction. Either callback may be empty.
 */
#include "ui/agentsettings/RemovableToggleRow.h"

#include "ui/agentsettings/AgentSettingsStyle.h"

RemovableToggleRow::RemovableToggleRow (const juce::String& text, bool initialState, bool canRemove,
                                        std::function<void (bool)> onToggle, std::function<void()> onRemove)
    : removable (canRemove)
{
    toggle.setButtonText (text);
    // The initial state is set silently, so building a list does not report a change.
    toggle.setToggleState (initialState, juce::dontSendNotification);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (AgentSettingsColours::text));
    toggle.onClick = [this, onToggle]
    {
        // JUCE switches the toggle before calling onClick, so this passes the new state.
        if (onToggle)
            onToggle (toggle.getToggleState());
    };
    addAndMakeVisible (toggle);

    if (removable)
    {
        styleSettingsButton (removeButton, false);
        removeButton.onClick = [onRemove]
        {
            if (onRemove)
                onRemove();
        };
        addAndMakeVisible (removeButton);
    }
}

void RemovableToggleRow::resized()
{
    const int w = getWidth(), h = getHeight();

    if (! removable)
    {
        toggle.setBounds (0, 0, w, h);
        return;
    }

    // Remove gets its width first: at 200 wide it takes 66 and the toggle 128; at 50 the toggle
    // gets none.
    const int removeWidth = juce::jmin (w, 66);
    removeButton.setBounds (w - removeWidth, 1, removeWidth, juce::jmax (0, h - 2));
    const int space = w - removeWidth;
    toggle.setBounds (0, 0, juce::jmax (0, space - juce::jmin (space, 6)), h);
}
