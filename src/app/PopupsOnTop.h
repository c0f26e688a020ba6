#pragma once

#include <juce_events/juce_events.h>

/** A press in a window makes the framework ask the window manager to raise it, and a menu the press
    opens is mapped at once; a manager that handles the request late (a busy machine) raises the
    window's frame over the menu, which then stays hidden under the window it belongs to; so with a
    tool window or dialog the press opens. While one of these lives, a popup of ours that one of our
    own windows covers is raised again, and, where no window manager keeps a window above the one
    it belongs to (the owner hint), so is a window its owner covers. Windows of other programs are
    left where they are. Message thread only. */
class PopupsOnTop final : private juce::Timer
{
public:
    PopupsOnTop();
    ~PopupsOnTop() override;

    /** Raises each showing popup (not a tooltip) that lies under one of our ordinary windows, and,
        without a window manager, each window that lies under a window it belongs to; true when one
        was raised. */
    static bool raiseCovered();
    /** The root's child holding this display window: its manager's frame, or the window itself; 0
        when there is no display. */
    static unsigned long outermostOf (unsigned long window);

    static constexpr int intervalMs = 50;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupsOnTop)
};
