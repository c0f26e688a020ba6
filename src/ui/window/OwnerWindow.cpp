// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/OwnerWindow.h"

namespace UI
{
namespace
{
::Window nativeWindowOf (const juce::Component& c)
{
    // The hint belongs on a native window, so a nested component stands for its top-level one.
    // Without a peer the result is 0, which callers treat as no window.
    auto* top = c.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}
} // namespace

::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

void setOwnerWindow (juce::Component& window, const juce::Component& owner)
{
    const auto child = nativeWindowOf (window);
    const auto parent = nativeWindowOf (owner);
    auto* display = frameworkDisplay();

    // Nothing is written when either side is off the desktop, or when both components live in the
    // same native window, which would then own itself.
    if (child == 0 || parent == 0 || child == parent || display == nullptr)
        return;

    // On the connection that made the window and will map it, so the hint is there, in order,
    // before the manager takes the window on.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Xlib takes format 32 data as an array of C longs, and a Window is an unsigned long, so its
    // address can be passed as it is. Replace mode means a later call changes the owner instead of
    // adding a second one.
    juce::X11Symbols::getInstance()->xChangeProperty (display, child, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                                                      reinterpret_cast<const unsigned char*> (&parent), 1);
}

juce::pointer_sized_uint ownerOfNativeWindow (juce::pointer_sized_uint window)
{
    auto* display = frameworkDisplay();

    if (window == 0 || display == nullptr)
        return 0;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window owner = 0;

    if (x->xGetWindowProperty (display, (::Window) window, XA_WM_TRANSIENT_FOR, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // The request also succeeds when the property does not exist, with another type and no
        // items, so the value is read only after all three match.
        if (type == XA_WINDOW && format == 32 && count == 1)
            owner = (::Window) *reinterpret_cast<unsigned long*> (data);

        // Xlib allocated the buffer, so it is released here whether or not its content was usable.
        x->xFree (data);
    }

    return (juce::pointer_sized_uint) owner;
}

juce::pointer_sized_uint ownerWindowOf (const juce::Component& window)
{
    return ownerOfNativeWindow ((juce::pointer_sized_uint) nativeWindowOf (window));
}
} // namespace UI
