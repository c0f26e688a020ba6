#include "ui/window/FakeIconifier.h"

#include <dlfcn.h>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct FakeIconifier::Calls
{
    void* x11 = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*unmapWindow) (Display*, Window) = nullptr;
    int (*changeProperty) (Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
};

FakeIconifier::FakeIconifier() : calls (new Calls())
{
    auto& c = *calls;
    c.x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (c.x11 == nullptr)
        return;

    const auto find = [&c] (auto& function, const char* name)
    { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (::dlsym (c.x11, name)); };
    find (c.openDisplay, "XOpenDisplay");
    find (c.closeDisplay, "XCloseDisplay");
    find (c.internAtom, "XInternAtom");
    find (c.unmapWindow, "XUnmapWindow");
    find (c.changeProperty, "XChangeProperty");
    find (c.getAttributes, "XGetWindowAttributes");
    find (c.sync, "XSync");

    if (c.openDisplay != nullptr && c.closeDisplay != nullptr && c.internAtom != nullptr && c.unmapWindow != nullptr
        && c.changeProperty != nullptr && c.getAttributes != nullptr && c.sync != nullptr)
        c.display = c.openDisplay (nullptr);
}

FakeIconifier::~FakeIconifier()
{
    if (calls->display != nullptr)
        calls->closeDisplay (calls->display);

    if (calls->x11 != nullptr)
        ::dlclose (calls->x11);

    delete calls;
}

bool FakeIconifier::isAvailable() const noexcept { return calls->display != nullptr; }

void FakeIconifier::iconify (unsigned long window)
{
    auto& c = *calls;
    c.unmapWindow (c.display, window);
    const auto state = c.internAtom (c.display, "WM_STATE", False);
    long data[2] = { IconicState, 0 };
    c.changeProperty (c.display, window, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char*> (data), 2);
    c.sync (c.display, False);
}

bool FakeIconifier::isMapped (unsigned long window)
{
    auto& c = *calls;
    XWindowAttributes attributes {};
    c.sync (c.display, False);
    return c.getAttributes (c.display, window, &attributes) != 0 && attributes.map_state != IsUnmapped;
}
