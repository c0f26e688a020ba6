#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A list row of the settings dialog: an on/off toggle and, for entries the user added, a Remove button. */
class RemovableToggleRow : public juce::Component
{
public:
    RemovableToggleRow (const juce::String& text, bool initialState, bool removable,
                        std::function<void (bool)> onToggle, std::function<void()> onRemove);

    void resized() override;

    juce::ToggleButton toggle;
    juce::TextButton removeButton { "Remove" };

private:
    const bool removable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemovableToggleRow)
};
