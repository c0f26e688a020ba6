#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** What the stem studio window shows: the popped-out stem inspector. */
class StemStudioPopOutContent : public juce::Component
{
public:
    StemStudioPopOutContent() = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemStudioPopOutContent)
};
} // namespace UI
