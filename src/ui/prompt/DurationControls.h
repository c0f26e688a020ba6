#pragma once

/*  The prompt panel's length controls: the duration box (Auto, minutes or a bar count), the
    "Duration" label and the bars slider (ui/prompt/OptionControls.h: the box in Chat mode, the
    label and the slider in Builder mode).

    What it owns: the three controls. What a pick means (the chosen length, its store with the
    thread) is PromptOptions'; the options show their length here.

    Threads: the message thread only.
*/

#include "ui/prompt/OptionControls.h"

#include <functional>

class DurationControls : public OptionControls
{
public:
    explicit DurationControls (int bars);

    /** A hand picked a preset of the box: its id. */
    std::function<void (int presetId)> onPresetPicked;
    /** A hand moved the slider: its bar count. */
    std::function<void (int bars)> onBarsPicked;

    /** The width the box's text needs, 114 to 156. */
    int getBoxWidth();
    int getPresetId() const { return box.getSelectedId(); }
    /** Selects the preset when the box lists it, telling no one. */
    void showPreset (int presetId);
    void showBars (int bars);
    /** The box and the slider; the label keeps its colour. */
    void setPickingEnabled (bool enabled);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DurationControls)
};
