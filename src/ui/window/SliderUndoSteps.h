#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** Makes each gesture on a slider one undo step: a drag, a double-click reset or a wheel turn
    opens its step at its start, before its first change, and a change made any other way (a key)
    opens one of its own. Edits made meanwhile by the slider's callbacks then join that step, and
    never the edit made before. `beginStep` opens the step, named by its owner. Message thread only. */
class SliderUndoSteps : private juce::Slider::Listener
{
public:
    SliderUndoSteps (juce::Slider& slider, std::function<void()> beginStep);
    ~SliderUndoSteps() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    std::function<void()> beginStep;
    bool inGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderUndoSteps)
};
} // namespace UI
