#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct _XDisplay;

namespace UI
{
/** The framework's own display connection, or null before it has one. Asks on it go in order with
    the framework's own requests and open no connection of their own; hold its X lock
    (XWindowSystemUtilities::ScopedXLock) while using it. */
_XDisplay* frameworkDisplay();

/** Tells the display that `window` belongs to the window holding `owner` (WM_TRANSIENT_FOR on X11),
    so a window manager keeps it above that window when the user clicks there, as desktops do for a
    tool window or dialog. The framework sets no such hint. Both must be on the desktop; call it
    before the window is shown, as a manager reads the hint when it maps the window. */
void setOwnerWindow (juce::Component& window, const juce::Component& owner);

/** The window `window` was told it belongs to; 0 when none (for tests and checks). */
juce::pointer_sized_uint ownerWindowOf (const juce::Component& window);
/** The same for a display window of ours (a peer's native handle). */
juce::pointer_sized_uint ownerOfNativeWindow (juce::pointer_sized_uint window);
} // namespace UI
