#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The spectrum and tonal-balance view of the output against a target curve. It can float in a
    window of its own. Message thread only. */
class SpectrumComponent : public juce::Component
{
public:
    SpectrumComponent() = default;

    std::function<void()> onPopOutRequested;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumComponent)
};
