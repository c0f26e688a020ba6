#pragma once

#include <juce_graphics/juce_graphics.h>

/** Iconifies a window as a user does: under a window manager by asking it, on a display that has
    none by doing what a manager does (unmaps it and marks it iconic in its WM_STATE, which is what
    the framework reads as minimised). Xlib stays in
    the source file: its macros (None, KeyPress, Bool) clash with the framework's and the test
    framework's names. */
class FakeIconifier
{
public:
    FakeIconifier();
    ~FakeIconifier();

    bool isAvailable() const noexcept;
    void iconify (unsigned long window);
    /** Maps the window again and marks it normal, as a window manager restoring it does. */
    void restore (unsigned long window);
    bool isMapped (unsigned long window);
    /** Mapped with every parent up to the root: on the screen, which an iconified window never is
        (a window manager may leave it mapped inside its unmapped frame). */
    bool isViewable (unsigned long window);
    /** The window's size as the display has it. */
    juce::Rectangle<int> sizeOf (unsigned long window);

private:
    struct Calls;
    void setWmState (unsigned long window, long state);
    Calls* calls;
};
