/*
 * Drives X windows through function pointers looked up at run time, on a connection of its own.
 * The constructor fills the pointers, and the other methods use that connection without checking
 * it, so isAvailable must be true before they are called. Iconifying and restoring each test for a
 * window manager at the time of the call, then either leave the window's state to it or write
 * WM_STATE themselves. The queries sync and then read the window's attributes from the server.
 */
#include "ui/window/FakeIconifier.h"

#include "support/XlibConnection.h"

#include <X11/Xutil.h>

struct FakeIconifier::Calls
{
    testsupport::XlibConnection x;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*unmapWindow) (Display*, Window) = nullptr;
    int (*mapWindow) (Display*, Window) = nullptr;
    int (*changeProperty) (Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;

    /** A manager takes the root's substructure redirect; it alone then maps and marks windows. */
    bool managerRuns()
    {
        XWindowAttributes attributes {};
        // all_event_masks joins the masks of every client on the root, so another client's
        // redirect shows here. A failed query counts as no manager.
        return getAttributes (x.display, defaultRoot (x.display), &attributes) != 0
               && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }
};

FakeIconifier::FakeIconifier() : calls (new Calls())
{
    auto& c = *calls;
    c.x.open (c.x.find (c.internAtom, "XInternAtom") && c.x.find (c.unmapWindow, "XUnmapWindow")
              && c.x.find (c.mapWindow, "XMapWindow")
              && c.x.find (c.changeProperty, "XChangeProperty") && c.x.find (c.getAttributes, "XGetWindowAttributes")
              && c.x.find (c.sync, "XSync") && c.x.find (c.defaultRoot, "XDefaultRootWindow")
              && c.x.find (c.sendEvent, "XSendEvent"));
}

FakeIconifier::~FakeIconifier() { delete calls; }

bool FakeIconifier::isAvailable() const noexcept { return calls->x.display != nullptr; }

void FakeIconifier::setWmState (unsigned long window, long wmState)
{
    auto& c = *calls;
    const auto state = c.internAtom (c.x.display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The count of 2
    // is in elements: the state, then the icon window, 0 for none.
    long data[2] = { wmState, 0 };
    c.changeProperty (c.x.display, window, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*> (data), 2);
    // Waits until the server has handled the change, so a caller can read the new state through
    // another connection straight away.
    c.sync (c.x.display, False);
}

void FakeIconifier::iconify (unsigned long window)
{
    auto& c = *calls;

    // Under a manager, a window that unmaps itself is withdrawn, not iconified: ask the manager, as
    // its minimise control does (the ICCCM request), and let it mark the window.
    if (c.managerRuns())
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) window;
        event.xclient.message_type = c.internAtom (c.x.display, "WM_CHANGE_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = IconicState;
        // Sent to the root with the substructure masks, the event reaches the client that holds
        // the redirect.
        c.sendEvent (c.x.display, c.defaultRoot (c.x.display), False,
                     SubstructureRedirectMask | SubstructureNotifyMask, &event);
        c.sync (c.x.display, False);
        return;
    }

    c.unmapWindow (c.x.display, window);
    setWmState (window, IconicState);
}

void FakeIconifier::restore (unsigned long window)
{
    auto& c = *calls;
    c.mapWindow (c.x.display, window);

    // Mapping an iconic window asks a manager to restore it; it marks the window itself.
    if (c.managerRuns())
        c.sync (c.x.display, False);
    else
        setWmState (window, NormalState);
}

bool FakeIconifier::isMapped (unsigned long window)
{
    auto& c = *calls;
    XWindowAttributes attributes {};
    c.sync (c.x.display, False);
    // IsUnviewable passes too: the window is mapped but an ancestor is not.
    return c.getAttributes (c.x.display, window, &attributes) != 0 && attributes.map_state != IsUnmapped;
}

bool FakeIconifier::isViewable (unsigned long window)
{
    auto& c = *calls;
    XWindowAttributes attributes {};
    c.sync (c.x.display, False);
    return c.getAttributes (c.x.display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

juce::Rectangle<int> FakeIconifier::sizeOf (unsigned long window)
{
    auto& c = *calls;
    XWindowAttributes attributes {};
    c.sync (c.x.display, False);

    if (c.getAttributes (c.x.display, window, &attributes) == 0)
        return {};

    // The position stays at 0, 0, so a 600 by 500 window equals Rectangle (600, 500) wherever it
    // lies.
    return { attributes.width, attributes.height };
}
