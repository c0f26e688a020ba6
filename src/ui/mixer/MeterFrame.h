#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/**
    Puts the meters' new levels on the screen in the step that read them instead of at the window's
    next repaint tick, which can be most of a display frame later. While the display server has not
    taken the window's last frame yet, the window paints nothing, so it tries again a few times a
    couple of milliseconds apart.
*/
class MeterFrame : private juce::Timer
{
public:
    explicit MeterFrame (juce::Component& owner) : owner (owner) {}
    ~MeterFrame() override { stopTimer(); }

    /** Message thread: after the meters asked for their changed rows to be repainted. */
    void paintNow();

    static constexpr int retryMs = 2, retries = 4;

private:
    void timerCallback() override;
    bool paintPending();

    juce::Component& owner;
    int retriesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterFrame)
};
} // namespace UI
