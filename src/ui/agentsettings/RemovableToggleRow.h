#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One switchable entry of a settings list, with a Remove button for entries the user added. */
class RemovableToggleRow : public juce::Component
{
public:
    RemovableToggleRow (const juce::String& text, bool initialState, bool removable,
                        std::function<void (bool)> onToggle, std::function<void()> onRemove);

    juce::ToggleButton& getToggle() noexcept { return toggle; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    void resized() override;

private:
    bool removable = false;
    juce::ToggleButton toggle;
    juce::TextButton removeButton{ "Remove" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemovableToggleRow)
};
