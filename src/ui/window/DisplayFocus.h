#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** Asks the X display to give its input focus to the peer's window now. JUCE's own request carries
    the window's last user time, which the display ignores once another window (a dialog just
    closed) took the focus later; without a window manager nothing else gives the focus back. */
void askDisplayForFocus (juce::ComponentPeer& peer);
} // namespace UI
