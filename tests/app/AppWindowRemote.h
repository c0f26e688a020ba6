#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace testsupport
{
/** Drives another process's top-level window on the test's X display, as a window manager or a
    keyboard would: finds it by process id and title, asks it to close, types keys into it. */
class AppWindowRemote
{
public:
    AppWindowRemote();
    ~AppWindowRemote();

    /** False when there is no display or the X libraries cannot be loaded. */
    bool isAvailable() const noexcept;

    /** Waits for a window of the process with that title; false when none appears in time. A
        window may be replaced while it starts, so call it again right before using the window. */
    bool waitForWindow (int pid, const juce::String& title, int timeoutMs);

    /** The window the last wait found (its own, not a manager's frame); 0 before one was found. */
    unsigned long getWindow() const noexcept { return window; }
    /** Where that window is on the screen now, in the display's pixels; none while it does not show. */
    std::optional<juce::Rectangle<int>> windowBounds() const;

    /** The window manager's close request (WM_DELETE_WINDOW). */
    bool sendCloseRequest();
    /** A left click at (x, y) in the window's own coordinates, through the XTest extension. */
    bool clickInWindow (int x, int y);
    /** Presses and releases the key with Control held, through the XTest extension. */
    bool sendControlKey (char letter);

private:
    struct Library;
    std::unique_ptr<Library> x;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (AppWindowRemote)
};
} // namespace testsupport
