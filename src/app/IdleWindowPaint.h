#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework frees a window's image once the window has gone 3 s without a paint, and its
    first paint after that sends the window's bounds to the display again. A window manager answers
    that with a configure event, which the framework takes for a drag of the title bar: it closes
    the menu that is open. When the paint is the one a click brought, and the press and release were
    read together (a touchpad's tap), the menu that the release opened closes at once and the click
    is lost. While one of these lives, each titled window of ours paints one pixel every second, so
    its image is never freed while it shows. Message thread only. */
class IdleWindowPaint final : private juce::Timer
{
public:
    IdleWindowPaint();
    ~IdleWindowPaint() override;

    /** Asks each showing titled window for its one-pixel paint, unless a menu is open. */
    static void paintWindows();

    static constexpr int intervalMs = 1000;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IdleWindowPaint)
};
