#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/**
    isShowing() for code that asks on every tick or frame. JUCE's asks the display server whether
    the window is minimised on each call, a synchronous round trip on X11 that a loaded server can
    hold for milliseconds. This checks visibility up the parents on each call, but asks about
    minimising only once per interval while the window is up, and on every call while it is
    minimised, so a restored window is seen at once; a minimised one is seen within the interval.
    Message thread.
*/
class ShowingCheck
{
public:
    explicit ShowingCheck (int minimisedCheckIntervalMs = 1000) noexcept;

    bool isShowing (const juce::Component& component) noexcept;
    /** The next call asks the display server again. */
    void forget() noexcept;

private:
    const int intervalMs;
    const juce::ComponentPeer* askedPeer = nullptr;
    juce::uint32 askedAt = 0;
    bool minimised = false;
};
} // namespace UI
