#pragma once

/*  The prompt panel's length controls: the duration box (Auto, minutes or a bar count), the
    "Duration" label and the bars slider. Chat mode shows the box, Builder mode the label and the
    slider in one row; the panel says where.

    What it owns: the three controls and which of them show. What a pick means (the chosen length,
    its store with the thread) is PromptOptions'; the options show their length here.

    Threads: the message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DurationControls : public juce::Component
{
public:
    explicit DurationControls (int bars);

    /** A hand picked a preset of the box: its id. */
    std::function<void (int presetId)> onPresetPicked;
    /** A hand moved the slider: its bar count. */
    std::function<void (int bars)> onBarsPicked;

    /** Chat: the box alone, at `area` of the parent. */
    void placeBox (juce::Rectangle<int> area);
    /** Builder: the label and the slider, one row at `area` of the parent. */
    void placeSlider (juce::Rectangle<int> area);
    /** The width the box's text needs, 114 to 156. */
    int getBoxWidth();

    int getPresetId() const { return box.getSelectedId(); }
    /** Selects the preset when the box lists it, telling no one. */
    void showPreset (int presetId);
    void showBars (int bars);
    /** The box and the slider; the label keeps its colour. */
    void setPickingEnabled (bool enabled);

    juce::ComboBox& getBox() noexcept { return box; }
    juce::Slider& getSlider() noexcept { return slider; }

private:
    juce::ComboBox box;
    juce::Label label;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DurationControls)
};
