#pragma once

/*  One generation option of the prompt panel shown two ways: a box alone in Chat mode, a label
    and a slider in one row in Builder mode. The panel's layout says where; the option's own class
    (DurationControls, TakesControls) fills the box and says what a pick does.

    What it owns: the box, the label, the slider and which of them show.

    Threads: the message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

class OptionControls : public juce::Component
{
public:
    /** Chat: the box alone, at `area` of the parent. */
    void placeBox (juce::Rectangle<int> area);
    /** Builder: the label and the slider, one row at `area` of the parent. */
    void placeSlider (juce::Rectangle<int> area);

    juce::ComboBox& getBox() noexcept { return box; }
    juce::Slider& getSlider() noexcept { return slider; }

protected:
    /** The slider runs from `low` to `high` in `step`s, its value followed by `suffix`. */
    OptionControls (const juce::String& labelText,
                    const juce::String& suffix,
                    double low,
                    double high,
                    double step,
                    double value);

    juce::ComboBox box;
    juce::Label label;
    juce::Slider slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionControls)
};
