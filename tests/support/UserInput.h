#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testsupport
{
/** Input as a user gives it, through the display server (XTest) as a hand's goes: nothing raises
    or focuses a window on the application's behalf, so a window has the keyboard only if a click
    or the application gave it. A test that uses it runs on a display of its own (the window tests,
    see tests/support/own_display.sh) and fails elsewhere. The component's top-level must be on the
    desktop. */
class UserInput
{
public:
    /** Puts `top` on the desktop at its size and shows it, as the application opens a window, and
        waits until the display shows it. */
    static void showOnDesktop (juce::Component& top);

    /** A left click in the middle of `target` (or at `local`, in its own coordinates, with the
        Shift, Control or Alt keys of `held` held down). */
    static void click (juce::Component& target);
    static void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys held = {});
    /** A click in the middle of `target` once it shows, its window put on the desktop first when the
        test has not shown it yet; false when it does not show within 30 seconds. */
    static bool clickWhenShown (juce::Component& target);
    static void doubleClick (juce::Component& target);
    static void doubleClick (juce::Component& target, juce::Point<int> local);
    /** A right-button click at `local`, as for a context menu. */
    static void rightClick (juce::Component& target, juce::Point<int> local);
    /** Turns the wheel over the middle of `target` by `notches`, down when positive. */
    static void wheel (juce::Component& target, int notches);
    /** Presses in the middle of `target`, moves by `delta` in steps, and releases. */
    static void drag (juce::Component& target, juce::Point<int> delta);
    /** The same from `from`, in the target's own coordinates, with the Shift, Control or Alt keys
        of `held` held down throughout. */
    static void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> delta,
                      juce::ModifierKeys held = {});
    /** Presses the left button at `local`, with the Shift, Control or Alt keys of `held` held
        down until the matching release: for a test that looks at a drag while the button is down
        (moveTo drags then). */
    static void pressButton (juce::Component& target, juce::Point<int> local, juce::ModifierKeys held = {});
    static void releaseButton (juce::Component& target, juce::Point<int> local);
    /** Moves the pointer to `local` in the target's coordinates (a drag while a button is down). */
    static void moveTo (juce::Component& target, juce::Point<int> local);

    /** The pop-up menu windows showing on the desktop, the outermost first. */
    static std::vector<juce::Component*> openMenuWindows();

    /** Clicks a field once, as a hand does; false when it has not got the keyboard focus within
        30 seconds. */
    static bool clickToFocus (juce::Component& field);

    /** Types the text, one key press per character, into the component that has the focus. */
    static void type (juce::Component& anyInWindow, const juce::String& text);
    static void press (juce::Component& anyInWindow, const juce::KeyPress& key);
};
} // namespace testsupport
