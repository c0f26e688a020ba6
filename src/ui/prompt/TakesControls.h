#pragma once

/*  The prompt panel's takes controls: the takes box (1 to 8), the "Takes" label and the takes
    slider (ui/prompt/OptionControls.h: the box in Chat mode, the label and the slider in Builder
    mode), which show the same count.

    What it owns: the three controls. The count itself is the application state's: a pick sets
    it there and in the other control.

    Threads: the message thread only.
*/

#include "ui/prompt/OptionControls.h"

#include <functional>

class AppState;

class TakesControls : public OptionControls
{
public:
    /** `boxPicked` follows a pick in the box, whose text can take another width then. */
    TakesControls (AppState& appState, std::function<void()> boxPicked);

    /** The width the box's text needs, 68 to 96. */
    int getBoxWidth();
    /** The box only: the slider stays live while a generation runs. */
    void setPickingEnabled (bool enabled) { box.setEnabled (enabled); }

private:
    void sliderMoved();
    void boxChanged();

    AppState& appState;
    std::function<void()> boxPicked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakesControls)
};
