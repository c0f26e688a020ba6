#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** Asks the X display to give its input focus to the peer's window now. JUCE's own request carries
    the window's last user time, which the display ignores once another window (a dialog just
    closed) took the focus later; without a window manager nothing else gives the focus back. */
void askDisplayForFocus (juce::ComponentPeer& peer);

/** Hides a window of ours and, when it held the keyboard, gives the keyboard back to the window it
    belongs to (see setOwnerWindow): the display hands the focus of a hidden window to its root, and
    a manager need not give it to the owner, so the owner's shortcuts would do nothing until the
    user clicks it. A keyboard elsewhere (another window of ours, another program) is left there. */
void hideGivingKeyboardBack (juce::Component& window);
} // namespace UI
