#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace testsupport
{
/** Reads the state of windows on the test's display through a connection of its own, as another
    client of the display sees them, and raises one as another client would. Xlib stays in the source file: its macros clash with the
    framework's and the test framework's names. */
class XWindowProbe
{
public:
    XWindowProbe();
    ~XWindowProbe();

    bool isAvailable() const noexcept;

    enum class MapState
    {
        missing,
        unmapped,
        unviewable, // mapped, but inside an unmapped window
        viewable
    };

    MapState mapState (unsigned long window);
    /** The window's parent; 0 when that is the root, or for a missing window. */
    unsigned long parentOf (unsigned long window);
    /** The root window of the display's screen. */
    unsigned long rootWindow();
    /** The window's direct children, bottom first. */
    std::vector<unsigned long> childrenOf (unsigned long window);

    /** Where the window's outermost ancestor below the root (a window manager's frame, or the
        window itself) is on the screen, border included; empty for a missing window. */
    juce::Rectangle<int> outerBounds (unsigned long window);

    /** Asks the display to raise the window's outermost ancestor below the root (through the
        manager, where one runs) and waits until the display has taken the request. */
    void raise (unsigned long window);

    /** What the display shows in the area of the screen, as a client reading the root window sees
        it; a null image when it cannot be read. */
    juce::Image grabScreen (juce::Rectangle<int> area);

private:
    struct Calls;
    Calls* calls;
};
} // namespace testsupport
