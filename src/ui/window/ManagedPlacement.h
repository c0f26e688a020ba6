#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A window manager reads where a window asks to go (its position hint) when it first shows the
    window, or shows it again after it was closed. The framework writes that hint only when the
    bounds change and overwrites it, without the position, whenever it hears the window moved, so a
    manager that gets round to the window late (a loaded machine, or a window shown again at its
    old place) places it by its own rule: a corner of the screen. Message thread only. */
namespace UI
{
/** Asks the manager to keep the window's current place when it next shows it, and has the framework
    paint it once, so that its first paint sends no place to the display after the manager placed
    it: call it just before the window is shown. Does nothing off the desktop. */
void askToKeepPlace (juce::Component& window);

/** Watches the window until the manager has shown it; if it was put somewhere else than its bounds
    now say, they are set again, once. It goes by the order of the manager's notices, so a window
    moved after it showed (by the user or the application) is left where it is. Call
    it again after moving the window before it shows (the framework's idea of the bounds may be
    the display's stale one meanwhile). Replaces an earlier watch of the same window; ends with
    the window. */
void keepPlaceOnceShown (juce::Component& window);
} // namespace UI
