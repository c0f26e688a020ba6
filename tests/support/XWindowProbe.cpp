#include "support/XWindowProbe.h"

#include "support/XlibConnection.h"

namespace testsupport
{
struct XWindowProbe::Calls
{
    XlibConnection x;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
};

XWindowProbe::XWindowProbe() : calls (new Calls())
{
    auto& c = *calls;
    c.x.open (c.x.find (c.getAttributes, "XGetWindowAttributes") && c.x.find (c.queryTree, "XQueryTree")
              && c.x.find (c.freeData, "XFree") && c.x.find (c.sync, "XSync"));
}

XWindowProbe::~XWindowProbe() { delete calls; }

bool XWindowProbe::isAvailable() const noexcept { return calls->x.display != nullptr; }

XWindowProbe::MapState XWindowProbe::mapState (unsigned long window)
{
    auto& c = *calls;

    if (c.x.display == nullptr || window == 0)
        return MapState::missing;

    XWindowAttributes attributes {};
    c.sync (c.x.display, False);

    if (c.getAttributes (c.x.display, window, &attributes) == 0)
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

    if (c.x.display == nullptr || window == 0 || c.queryTree (c.x.display, window, &root, &parent, &list, &count) == 0)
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

    if (c.x.display != nullptr && window != 0 && c.queryTree (c.x.display, window, &root, &parent, &list, &count) != 0)
    {
        children.assign (list, list + count);

        if (list != nullptr)
            c.freeData (list);
    }

    return children;
}
} // namespace testsupport
