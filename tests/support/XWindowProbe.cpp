#include "support/XWindowProbe.h"

#include <dlfcn.h>
#include <type_traits>

#include <X11/Xlib.h>

namespace testsupport
{
struct XWindowProbe::Calls
{
    void* x11 = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
};

XWindowProbe::XWindowProbe() : calls (new Calls())
{
    auto& c = *calls;
    c.x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (c.x11 == nullptr)
        return;

    const auto find = [&c] (auto& function, const char* name)
    { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (::dlsym (c.x11, name)); };
    find (c.openDisplay, "XOpenDisplay");
    find (c.closeDisplay, "XCloseDisplay");
    find (c.getAttributes, "XGetWindowAttributes");
    find (c.queryTree, "XQueryTree");
    find (c.freeData, "XFree");
    find (c.sync, "XSync");

    if (c.openDisplay != nullptr && c.closeDisplay != nullptr && c.getAttributes != nullptr && c.queryTree != nullptr
        && c.freeData != nullptr && c.sync != nullptr)
        c.display = c.openDisplay (nullptr);
}

XWindowProbe::~XWindowProbe()
{
    if (calls->display != nullptr)
        calls->closeDisplay (calls->display);

    if (calls->x11 != nullptr)
        ::dlclose (calls->x11);

    delete calls;
}

bool XWindowProbe::isAvailable() const noexcept { return calls->display != nullptr; }

XWindowProbe::MapState XWindowProbe::mapState (unsigned long window)
{
    auto& c = *calls;

    if (c.display == nullptr || window == 0)
        return MapState::missing;

    XWindowAttributes attributes {};
    c.sync (c.display, False);

    if (c.getAttributes (c.display, window, &attributes) == 0)
        return MapState::missing;

    switch (attributes.map_state)
    {
        case IsViewable: return MapState::viewable;
        case IsUnviewable: return MapState::unviewable;
        default: return MapState::unmapped;
    }
}

unsigned long XWindowProbe::parentOf (unsigned long window)
{
    auto& c = *calls;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;

    if (c.display == nullptr || window == 0 || c.queryTree (c.display, window, &root, &parent, &list, &count) == 0)
        return 0;

    if (list != nullptr)
        c.freeData (list);

    return parent == root ? 0 : parent;
}

std::vector<unsigned long> XWindowProbe::childrenOf (unsigned long window)
{
    auto& c = *calls;
    std::vector<unsigned long> children;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;

    if (c.display != nullptr && window != 0 && c.queryTree (c.display, window, &root, &parent, &list, &count) != 0)
    {
        children.assign (list, list + count);

        if (list != nullptr)
            c.freeData (list);
    }

    return children;
}
} // namespace testsupport
