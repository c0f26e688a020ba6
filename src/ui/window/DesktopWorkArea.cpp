// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/DesktopWorkArea.h"

#include "ui/window/OwnerWindow.h"

namespace
{
/** The CARDINAL values of a property of the root window; empty when it is not set. */
std::vector<long> rootCardinals (::Display* display, const char* name, long most)
{
    auto* x = juce::X11Symbols::getInstance();
    std::vector<long> values;
    // True asks only for an atom that already exists: a name nobody has interned gives None
    // instead of creating it.
    const auto atom = x->xInternAtom (display, name, True);

    if (atom == None)
        return values;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    // The length is counted in 32-bit units, so at most `most` values come back. A property of
    // another type still returns Success, only without values, hence the type check.
    if (x->xGetWindowProperty (display, x->xDefaultRootWindow (display), atom, 0, most, False, XA_CARDINAL, &type, &format,
                            &count, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && data != nullptr)
    {
        // Format 32 comes as longs, whatever their size.
        const auto* longs = reinterpret_cast<const long*> (data);
        values.assign (longs, longs + count);
    }

    // Outside the block above because the call can hand back a buffer even when the type or format
    // is refused.
    if (data != nullptr)
        x->xFree (data);

    return values;
}
} // namespace

juce::Rectangle<int> windowManagerWorkArea()
{
    auto* display = UI::frameworkDisplay();

    if (display == nullptr)
        return {};

    std::vector<long> current, areas;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        current = rootCardinals (display, "_NET_CURRENT_DESKTOP", 1);
        // Four values (x, y, width, height) for each desktop, with room for 64 desktops.
        areas = rootCardinals (display, "_NET_WORKAREA", 4 * 64);
    }

    // Desktop 2 starts at value 8 and needs 12 values in all; if the list holds only 8, the index
    // falls back to the first desktop.
    auto index = current.empty() ? 0 : (size_t) juce::jmax (0L, current.front()) * 4;

    if (index + 4 > areas.size())
        index = 0;

    if (areas.size() < 4)
        return {};

    return { (int) areas[index], (int) areas[index + 1], (int) areas[index + 2], (int) areas[index + 3] };
}

juce::Rectangle<int> desktopWorkArea (const juce::Displays::Display& display)
{
    const auto managed = windowManagerWorkArea();

    if (managed.isEmpty())
        return display.userArea;

    const auto scale = display.scale > 0.0 ? display.scale : 1.0;
    // Rounds outward: at scale 2, a physical y of 27 and height of 1053 become 13.5 and 526.5,
    // then 13 and 527.
    const auto logical = (managed.toDouble() / scale).getSmallestIntegerContainer();
    const auto inside = display.userArea.getIntersection (logical);
    return inside.isEmpty() ? display.userArea : inside;
}
