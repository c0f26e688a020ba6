#include "ui/window/ManagedPlacement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <memory>

namespace UI
{
namespace
{
::Window nativeWindowOf (const juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}

bool hasWindowManager (Display* display)
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);

    if (check == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &count, &after, &data)
                           == Success
                       && count == 1;

    if (data != nullptr)
        XFree (data);

    return found;
}

class PlacementWatch;
std::map<const juce::Component*, std::unique_ptr<PlacementWatch>>& watches()
{
    // Never destroyed: a watch left at exit must not outlive the framework's timers in a destructor.
    static auto* all = new std::map<const juce::Component*, std::unique_ptr<PlacementWatch>>();
    return *all;
}

class PlacementWatch : private juce::Timer
{
public:
    PlacementWatch (juce::Component& w, Display* d) : window (&w), key (&w), asked (w.getBounds()), display (d)
    {
        startTimer (20);
    }

    ~PlacementWatch() override { XCloseDisplay (display); }

private:
    void timerCallback() override
    {
        if (window == nullptr || juce::Time::getMillisecondCounter() > deadline || check())
        {
            stopTimer();
            // Deletes this.
            watches().erase (key);
        }
    }

    /** True once the manager has shown the window and it is where it was asked, made so if need be. */
    bool check()
    {
        const auto handle = nativeWindowOf (*window);
        XWindowAttributes attributes {};

        // The manager maps a window once it has placed it.
        if (handle == 0 || XGetWindowAttributes (display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;

        const auto root = DefaultRootWindow (display);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &child);
        const auto frame = outermost (handle);
        XWindowAttributes frameAttributes {};

        if (XGetWindowAttributes (display, frame, &frameAttributes) == 0)
            return false;

        // A manager that heard the hint puts the window there, or its frame's corner.
        const auto place = juce::Desktop::getInstance().getDisplays().logicalToPhysical (asked.getPosition());

        if (place == juce::Point<int> (x, y) || place == juce::Point<int> (frameAttributes.x, frameAttributes.y))
            return true;

        // Asked of the manager as the application moves a window: the frame's corner goes there.
        XMoveWindow (display, handle, place.x, place.y);
        XFlush (display);
        return true;
    }

    /** The window's ancestor just below the root: the manager's frame, or the window itself. */
    ::Window outermost (::Window w)
    {
        for (;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return w;

            if (children != nullptr)
                XFree (children);

            if (parent == 0 || parent == root)
                return w;

            w = parent;
        }
    }

    juce::Component::SafePointer<juce::Component> window;
    const juce::Component* key;
    const juce::Rectangle<int> asked;
    Display* const display;
    // A manager that has not shown the window by then is not going to.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 120000;
};
} // namespace

void askToKeepPlace (juce::Component& window)
{
    const auto handle = nativeWindowOf (window);

    if (handle == 0)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        // The framework's own hints (the size limits) stay; the window's size and place are the user's.
        auto* hints = XAllocSizeHints();
        long supplied = 0;

        if (hints != nullptr)
        {
            if (XGetWMNormalHints (display, handle, hints, &supplied) == 0)
                hints->flags = 0;

            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, handle, &attributes) != 0)
            {
                hints->flags |= USPosition | USSize;
                hints->x = attributes.x;
                hints->y = attributes.y;
                hints->width = attributes.width;
                hints->height = attributes.height;
                XSetWMNormalHints (display, handle, hints);
            }

            XFree (hints);
        }

        // Before the framework's own connection maps the window.
        XSync (display, False);
        XCloseDisplay (display);
    }
}

void keepPlaceOnceShown (juce::Component& window)
{
    auto& all = watches();
    all.erase (&window);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    if (! hasWindowManager (display))
    {
        XCloseDisplay (display);
        return;
    }

    all[&window] = std::make_unique<PlacementWatch> (window, display);
}
} // namespace UI
