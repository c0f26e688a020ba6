#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace testsupport
{
/** Input as the display server itself makes it (the XTest extension): the real pointer moves and
    clicks, keys go to whatever window has the display's keyboard, with or without a window
    manager. Nothing asks for the focus beforehand: a window has it only if a click gave it. Only
    for tests on a display of their own ("...MovingThePointer"), as pointer and keyboard are
    shared by every window on it. */
class DisplayInput
{
public:
    DisplayInput();
    ~DisplayInput();

    /** False when there is no display or the X libraries cannot be loaded. */
    bool isAvailable() const noexcept;

    /** True when the display has a window manager running. */
    bool hasWindowManager() const;

    /** A left click in the middle of the component, where it is on the screen. */
    void click (juce::Component& target);
    void clickAt (juce::Point<int> screenPosition);
    /** A click of the button (1 left, 3 right), once or twice in quick succession. */
    void clickAt (juce::Point<int> screenPosition, unsigned int button, int clicks);
    /** Presses and lets go of the left button at the place in one go, as a touchpad's tap does:
        the display holds both before the framework reads either. Returns once it has read them. */
    void tapAt (juce::Point<int> screenPosition);
    /** Presses the left button at the place, moves by `delta` in steps, and releases. */
    void dragFrom (juce::Point<int> screenPosition, juce::Point<int> delta);
    /** Where `local`, in the top-level window's own coordinates, is on the screen as the display
        has placed the window. */
    juce::Point<int> screenPositionIn (juce::Component& topLevel, juce::Point<int> local);
    /** A left click at `local` in the top-level window's own coordinates, where the display has
        put the window: a window manager may still be framing it when the framework's own idea of
        its place is out of date. */
    void clickInWindow (juce::Component& topLevel, juce::Point<int> local);
    /** Turns the wheel at the place by `notches`, towards the user (down) when positive. */
    void wheelAt (juce::Point<int> screenPosition, int notches);
    /** Moves the pointer to the place, no button held, and rests it there a moment (hover). */
    void moveTo (juce::Point<int> screenPosition);
    /** Presses the left button at `from`, moves to `to` in small steps as a hand drags, and lets
        go there (screen positions). */
    void drag (juce::Point<int> from, juce::Point<int> to);

    /** A left click at `local`, in the target's own coordinates. */
    void click (juce::Component& target, juce::Point<int> local);
    /** A right-button click at `local`, in the target's own coordinates, as for a context menu. */
    void rightClick (juce::Component& target, juce::Point<int> local);
    /** Two left clicks in quick succession at `local`, in the target's own coordinates. */
    void doubleClick (juce::Component& target, juce::Point<int> local);
    /** Presses at `local` (the target's own coordinates), moves by `delta` in small steps as a hand
        does, and releases. */
    void drag (juce::Component& target, juce::Point<int> local, juce::Point<int> delta);
    /** Types the text (letters, digits, space and a few marks), one key press per character. */
    void type (const juce::String& text);
    /** A click (once or more, as clickAt) where `aim` says the target is, the place asked again
        when the target's window moved while the hand came to rest there. */
    void clickOn (juce::Component& target, const std::function<juce::Point<int>()>& aim, unsigned int button, int clicks);
    /** Presses and releases the key (an X keysym), with Control (Shift, Alt) held when asked. */
    void pressKey (unsigned long keysym, bool withControl = false, bool withShift = false, bool withAlt = false);
    /** The key as the framework names it, with its modifiers held (Shift too where the character
        needs it). */
    void press (const juce::KeyPress& key);
    /** Moves the pointer to the place and presses the button (1 left, 3 right), or lets it go
        there, for a test that looks at a drag while the button is held. */
    void buttonDown (juce::Point<int> screenPosition, unsigned int button = 1);
    void buttonUp (juce::Point<int> screenPosition, unsigned int button = 1);
    /** Presses (or lets go of) the Shift, Control and Alt keys the modifiers name, as a hand holds
        them through a click or a drag. */
    void holdModifiers (juce::ModifierKeys modifiers, bool down);
    /** Hands the key's press and release to the display and returns at once, before the framework
        has read them: for timing from the key to what the window then shows. */
    void sendKey (const juce::KeyPress& key);
    /** A hand aims at a window once the display shows it and the window manager (if any) has
        stopped moving it (it may centre a dialog on its owner after mapping it). */
    void waitUntilOnTheScreen (juce::Component& topLevel);
    /** A hand presses a place once no other window lies over it there; false when one still does
        after a generous wait. */
    bool waitUntilUncovered (juce::Component& topLevel, juce::Point<int> screenPosition);
    /** The same, throwing (which fails the test, saying why) when the place stays covered. */
    void requireUncovered (juce::Component& topLevel, juce::Point<int> screenPosition);

private:
    struct KeyWithModifiers
    {
        unsigned long keysym;
        bool control, shift, alt;
    };

    /** Presses or lets go of the button where the pointer is, and waits until the framework has read
        it if an application window has it. */
    void button (unsigned int button, bool down);
    /** The application's window that the display gives the pointer's events at the place; else null. */
    juce::ComponentPeer* applicationPeerAt (juce::Point<int> screenPosition);
    /** True when a press at the place goes to one of the application's windows that takes clicks. */
    bool pressReachesTheApplication (juce::Point<int> screenPosition);
    /** Moves the pointer to the place, and waits until the framework has read what the display
        sent it for the move. */
    void movePointer (juce::Point<int> screenPosition);
    /** Presses and lets go of the button `clicks` times, as one double (or triple) click. */
    void clickInQuickSuccession (unsigned int button, int clicks);
    /** The same for a key, when the keyboard's events reach an application window. */
    void key (unsigned long keysym, bool down);
    KeyWithModifiers symbolsOf (const juce::KeyPress& key);
    /** The application's window whose outermost display window (its frame, if any) this is; else null. */
    juce::Component* applicationWindowFor (unsigned long outermostWindow);
    void settle();
    /** Moves the pointer to the place and rests it there a moment, unless it rests there already. */
    void restAt (juce::Point<int> screenPosition);
    /** Where `local` in the target is on the display, once its window stays where it is. */
    juce::Point<int> onScreen (juce::Component& target, juce::Point<int> local);

    struct Library;
    std::unique_ptr<Library> x;
    juce::Point<int> pointer { -1, -1 }; // where this hand last left the pointer
    // The window last seen still, and where: a window that has not moved since needs no new wait.
    void* stillWindow = nullptr;
    juce::Point<int> stillAt;

    JUCE_DECLARE_NON_COPYABLE (DisplayInput)
};
} // namespace testsupport
