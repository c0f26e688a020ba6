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
};

FakeIconifier::FakeIconifier() : calls (new Calls())
{
    auto& c = *calls;
    c.x.open (c.x.find (c.internAtom, "XInternAtom") && c.x.find (c.unmapWindow, "XUnmapWindow")
              && c.x.find (c.mapWindow, "XMapWindow")
              && c.x.find (c.changeProperty, "XChangeProperty") && c.x.find (c.getAttributes, "XGetWindowAttributes")
              && c.x.find (c.sync, "XSync"));
}

FakeIconifier::~FakeIconifier() { delete calls; }

bool FakeIconifier::isAvailable() const noexcept { return calls->x.display != nullptr; }

void FakeIconifier::setWmState (unsigned long window, long wmState)
{
    auto& c = *calls;
    const auto state = c.internAtom (c.x.display, "WM_STATE", False);
    long data[2] = { wmState, 0 };
    c.changeProperty (c.x.display, window, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*> (data), 2);
    c.sync (c.x.display, False);
}

void FakeIconifier::iconify (unsigned long window)
{
    calls->unmapWindow (calls->x.display, window);
    setWmState (window, IconicState);
}

void FakeIconifier::restore (unsigned long window)
{
    calls->mapWindow (calls->x.display, window);
    setWmState (window, NormalState);
}

bool FakeIconifier::isMapped (unsigned long window)
{
    auto& c = *calls;
    XWindowAttributes attributes {};
    c.sync (c.x.display, False);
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

    return { attributes.width, attributes.height };
}
