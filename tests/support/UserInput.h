#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testsupport
{
/** Input as a user gives it. On a display of the test's own (the window tests, see
    tests/support/own_display.sh) it goes in through the display server (XTest) as a hand's does:
    nothing raises or focuses a window on the application's behalf, so a window has the keyboard
    only if a click or the application gave it. On a display shared with other tests, mouse and key
    events go in through the window's peer instead. The component's top-level must be on the desktop. */
class UserInput
{
public:
    /** Puts `top` on the desktop at its size, shows it and lets it settle. */
    static void showOnDesktop (juce::Component& top);

    /** A left click in the middle of `target` (or at `local`, in its own coordinates). */
    static void click (juce::Component& target);
    static void click (juce::Component& target, juce::Point<int> local);
    static void doubleClick (juce::Component& target);
    static void doubleClick (juce::Component& target, juce::Point<int> local);
    /** A right-button click at `local`, as for a context menu. */
    static void rightClick (juce::Component& target, juce::Point<int> local);
    /** Presses in the middle of `target`, moves by `delta` in steps, and releases. */
    static void drag (juce::Component& target, juce::Point<int> delta);
    /** The same from `from`, in the target's own coordinates. */
    static void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> delta);
    /** Moves the pointer, no button held, to `local` in the target's coordinates. */
    static void moveTo (juce::Component& target, juce::Point<int> local);

    /** The pop-up menu windows showing on the desktop, the outermost first. */
    static std::vector<juce::Component*> openMenuWindows();

    /** While set, the display's own pointer is moved to each event's place as well, for code that
        reads the pointer from the display (menus, hover checks). Only for a test on a display of
        its own (tests named "...MovingThePointer"): the pointer is shared by every window on it. */
    static void setPointerFollows (bool shouldFollow) noexcept;

    /** Brings the window holding the component to the front and waits until the display has
        given it the focus, as a user's click on it would. */
    static void focusWindow (juce::Component& anyInWindow);

    /** Clicks a field until it holds the keyboard focus, and still holds it a moment later, its
        window taking the display's focus first; a click that met the display's late focus-in is
        lost, as a user's would be, so it clicks once more. False when the field has not kept the
        focus within 30 seconds. */
    static bool clickToFocus (juce::Component& field);

    /** Types the text, one key press per character, into the component that has the focus. */
    static void type (juce::Component& anyInWindow, const juce::String& text);
    static void press (juce::Component& anyInWindow, const juce::KeyPress& key);

private:
    static void mouse (juce::Component& target, juce::Point<int> local, bool down);
    static void mouseAt (juce::Component& target, juce::Point<float> inPeer, bool down,
                         juce::ModifierKeys held = juce::ModifierKeys::leftButtonModifier);
};
} // namespace testsupport
