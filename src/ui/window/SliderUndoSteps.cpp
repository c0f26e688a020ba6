#include "ui/window/SliderUndoSteps.h"

#include "util/ThreadChecks.h"

namespace UI
{
// The slider calls its listeners before its own onDragStart and onValueChange, so the step is open
// before any callback edits the project.
SliderUndoSteps::SliderUndoSteps (juce::Slider& s, std::function<void()> begin) : slider (s), beginStep (std::move (begin))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    slider.addListener (this);
}

SliderUndoSteps::~SliderUndoSteps() { slider.removeListener (this); }

void SliderUndoSteps::sliderValueChanged (juce::Slider*)
{
    if (! inGesture && beginStep != nullptr)
        beginStep();
}

void SliderUndoSteps::sliderDragStarted (juce::Slider*)
{
    inGesture = true;

    if (beginStep != nullptr)
        beginStep();
}

void SliderUndoSteps::sliderDragEnded (juce::Slider*) { inGesture = false; }
} // namespace UI
