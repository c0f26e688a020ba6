/*
 * Answers questions about windows from the X server itself, over a connection that lasts as long
 * as the probe. The constructor looks up the Xlib calls at run time and opens the display only if
 * it found them all; without that connection the queries give an empty answer and raising does
 * nothing. The methods for outer bounds and raising climb with parentOf to the window just below
 * the root, since a window manager may have put the window inside a frame.
 */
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
    Window (*rootWindow) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    int (*raiseWindow) (Display*, Window) = nullptr;
};

XWindowProbe::XWindowProbe() : calls (new Calls())
{
    auto& c = *calls;
    // The chain stops at the first missing call, and open then leaves the display null, the one
    // state the methods test before they use these pointers.
    c.x.open (c.x.find (c.getAttributes, "XGetWindowAttributes") && c.x.find (c.queryTree, "XQueryTree")
              && c.x.find (c.freeData, "XFree") && c.x.find (c.sync, "XSync")
              && c.x.find (c.rootWindow, "XDefaultRootWindow") && c.x.find (c.getImage, "XGetImage")
              && c.x.find (c.raiseWindow, "XRaiseWindow"));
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

    // For a destroyed window the server sends an error, which goes to the process's X error
    // handler; only if that handler returns does the call come back with 0.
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

    // A top-level window without a frame has the root as its parent, so the 0 ends the climbing
    // loops at it.
    return parent == root ? 0 : parent;
}

unsigned long XWindowProbe::rootWindow()
{
    return calls->x.display != nullptr ? (unsigned long) calls->rootWindow (calls->x.display) : 0;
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

juce::Rectangle<int> XWindowProbe::outerBounds (unsigned long window)
{
    auto& c = *calls;

    if (c.x.display == nullptr || window == 0)
        return {};

    c.sync (c.x.display, False);

    // A client inside a manager's frame gives the frame, whose own parent is the root, so the loop
    // ends with window set to the frame.
    for (auto parent = parentOf (window); parent != 0; parent = parentOf (window))
        window = parent;

    XWindowAttributes attributes {};

    if (c.getAttributes (c.x.display, window, &attributes) == 0)
        return {};

    // X leaves the border out of width and height: 100 wide with a border of 2 makes 104.
    const int border = attributes.border_width;
    return { attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border };
}

void XWindowProbe::raise (unsigned long window)
{
    auto& c = *calls;

    if (c.x.display == nullptr || window == 0)
        return;

    for (auto parent = parentOf (window); parent != 0; parent = parentOf (window))
        window = parent;

    c.raiseWindow (c.x.display, window);
    // The request may sit in Xlib's buffer until this flushes it and waits for the server.
    c.sync (c.x.display, False);
}

juce::Image XWindowProbe::grabScreen (juce::Rectangle<int> area)
{
    auto& c = *calls;

    if (c.x.display == nullptr || area.isEmpty())
        return {};

    c.sync (c.x.display, False);
    // An area reaching beyond the screen is an error for XGetImage, which then returns null.
    auto* image = c.getImage (c.x.display, c.rootWindow (c.x.display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), ~0UL, ZPixmap);

    if (image == nullptr)
        return {};

    juce::Image grabbed (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    // A 24-bit screen: red, green and blue in the pixel's masks.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // 0x123456 splits into red 0x12, green 0x34 and blue 0x56; the shifts fit masks of
            // 0xff0000, 0xff00 and 0xff.
            const auto pixel = image->f.get_pixel (image, x, y);
            grabbed.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> 16),
                                                    (juce::uint8) ((pixel & image->green_mask) >> 8),
                                                    (juce::uint8) (pixel & image->blue_mask)));
        }

    image->f.destroy_image (image);
    return grabbed;
}
} // namespace testsupport
