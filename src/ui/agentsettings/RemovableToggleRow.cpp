#include "ui/agentsettings/RemovableToggleRow.h"

#include "ui/agentsettings/AgentSettingsLook.h"

RemovableToggleRow::RemovableToggleRow (const juce::String& text, bool initialState, bool canRemove,
                                        std::function<void (bool)> onToggle, std::function<void()> onRemove)
    : removable (canRemove)
{
    toggle.setButtonText (text);
    toggle.setToggleState (initialState, juce::dontSendNotification);
    toggle.setColour (juce::ToggleButton::textColourId, SettingsColours::text);
    toggle.onClick = [this, onToggle]
    {
        if (onToggle != nullptr)
            onToggle (toggle.getToggleState());
    };
    addAndMakeVisible (toggle);

    if (removable)
    {
        styleSettingsButton (removeButton, false);
        removeButton.onClick = [onRemove]
        {
            if (onRemove != nullptr)
                onRemove();
        };
        addAndMakeVisible (removeButton);
    }
}

void RemovableToggleRow::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    if (! removable)
    {
        toggle.setBounds (0, 0, w, h);
        return;
    }

    const int removeW = juce::jmin (w, 66);
    removeButton.setBounds (w - removeW, 1, removeW, juce::jmax (0, h - 2));
    const int left = w - removeW;
    toggle.setBounds (0, 0, juce::jmax (0, left - juce::jmin (6, left)), h);
}
