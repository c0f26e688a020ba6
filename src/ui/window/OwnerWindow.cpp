#include "ui/window/OwnerWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace UI
{
namespace
{
::Window nativeWindowOf (const juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}
} // namespace

void setOwnerWindow (juce::Component& window, const juce::Component& owner)
{
    const auto child = nativeWindowOf (window);
    const auto parent = nativeWindowOf (owner);

    if (child == 0 || parent == 0 || child == parent)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        XSetTransientForHint (display, child, parent);
        XFlush (display);
        XCloseDisplay (display);
    }
}

juce::pointer_sized_uint ownerWindowOf (const juce::Component& window)
{
    const auto child = nativeWindowOf (window);
    ::Window parent = 0;

    if (child == 0)
        return 0;

    if (auto* display = XOpenDisplay (nullptr))
    {
        if (XGetTransientForHint (display, child, &parent) == 0)
            parent = 0;

        XCloseDisplay (display);
    }

    return (juce::pointer_sized_uint) parent;
}
} // namespace UI
