#pragma once

#include <juce_events/juce_events.h>

/** The framework handles the display's events only when its socket has data. A request that waits
    for an answer on the framework's connection reads the events that arrived meanwhile into Xlib's
    queue, where they stay until another event comes: a close request or a shortcut could wait for as
    long as the user does nothing else. While one of these lives, such events are handed to the
    framework's own handler. Message thread only. */
class StrandedXEvents final : private juce::Timer
{
public:
    StrandedXEvents();
    ~StrandedXEvents() override;

    /** Hands the events waiting in Xlib's queue to the framework; false when none waited. */
    static bool handOver();

    static constexpr int intervalMs = 50;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrandedXEvents)
};
