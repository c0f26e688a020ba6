// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/ManagedPlacement.h"

#include "ui/window/OwnerWindow.h"

#include <map>
#include <memory>
#include <optional>

namespace UI
{
namespace
{
::Window nativeWindowOf (const juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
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
        if (const auto handle = nativeWindowOf (w))
            listen (handle);

        startTimer (20);
    }

    ~PlacementWatch() override { XCloseDisplay (display); }

    /** From here on the watch hears, in order, what the manager does with the window. */
    void listen (::Window handle)
    {
        if (listened == handle)
            return;

        listened = handle;
        XSelectInput (display, handle, StructureNotifyMask);
        XSync (display, False);
        framed = outermost (handle) != handle;

        // Already shown when first heard of: where it is now is all there is to go by.
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state == IsViewable)
            mapped = true;
    }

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

    /** True once there is nothing more to do: the manager showed the window where it was asked, it
        was set there again, or it was moved or closed after it first showed. */
    bool check()
    {
        const auto handle = nativeWindowOf (*window);

        if (handle == 0)
            return false;

        listen (handle);

        // A timer late on a loaded machine must not take a move made after the window showed (the
        // user's or the application's) for the manager's own placement: the events say which came first.
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.xany.window != handle)
                continue;

            if (event.type == ReparentNotify)
            {
                framed = event.xreparent.parent != DefaultRootWindow (display);
                // Where a frame's corner goes is the manager's to say next.
                lastHeard.reset();
            }
            else if (event.type == ConfigureNotify && (event.xconfigure.send_event || ! framed))
            {
                // The manager's own notice, or the server's while the root holds the window, is a
                // place on the screen; the server's inside a frame is relative to the frame.
                const juce::Point<int> at (event.xconfigure.x, event.xconfigure.y);

                if (! mapped)
                    lastHeard = at;
                else if (! placedAt)
                    placedAt = at;
                else if (at != *placedAt)
                    return true;
            }
            else if (event.type == MapNotify)
            {
                mapped = true;
                placedAt = lastHeard;
            }
            else if (event.type == UnmapNotify && mapped)
            {
                return true;
            }
        }

        if (! mapped)
            return false;

        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        XWindowAttributes frameAttributes {};

        if (XGetWindowAttributes (display, outermost (handle), &frameAttributes) == 0)
            return false;

        // Nothing heard of a move since it showed: it is still where the manager put it.
        if (! placedAt)
            placedAt = juce::Point<int> (x, y);

        auto* peer = window->getPeer();

        if (peer == nullptr)
            return false;

        // A manager that heard the hint puts the window there, or its frame's corner.
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto place = displays.logicalToPhysical (asked.getPosition());
        const auto inset = juce::Point<int> (x, y) - juce::Point<int> (frameAttributes.x, frameAttributes.y);
        const auto heard = window->getScreenPosition();
        // It asks the manager for its frame's corner at its bounds less the frame it knows of.
        juce::BorderSize<int> known;

        if (const auto size = peer->getFrameSizeIfPresent())
            known = *size;

        if (place == *placedAt || place == *placedAt - inset)
        {
            // Where it shows, but the framework may still hold another place (the one it asked for,
            // or one it heard while the manager framed the window), which it sends to the display
            // again, less the frame it knows of by then, when it next paints after a rest.
            const auto shown = displays.physicalToLogical (juce::Point<int> (x, y));

            if (heard != shown && inset == juce::Point<int> (known.getLeft(), known.getTop()))
                window->setBounds (asked.withPosition (shown));
            else if (heard != shown && heard != asked.getPosition())
                window->setBounds (asked.translated (known.getLeft(), known.getTop()));

            return true;
        }

        // Moved through the framework: behind its back, it would send the window back where it last
        // heard it was. Until it has heard where the manager put it, its bounds would not change.
        if (heard != displays.physicalToLogical (*placedAt))
            return false;

        window->setBounds (asked.translated (known.getLeft(), known.getTop()));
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
    ::Window listened = 0;
    bool framed = false, mapped = false;
    // Where the screen had the window last before it showed, and where it first showed.
    std::optional<juce::Point<int>> lastHeard, placedAt;
    // A manager that has not shown the window by then is not going to.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 120000;
};
} // namespace

void askToKeepPlace (juce::Component& window)
{
    const auto handle = nativeWindowOf (window);

    if (handle == 0)
        return;

    // Before the manager hears that the window shows.
    if (const auto found = watches().find (&window); found != watches().end())
        found->second->listen (handle);

    // The framework sends the window's bounds to the display again at its first paint, less the
    // frame it knows of by then: painted before it shows, that is not after the manager placed it.
    if (auto* peer = window.getPeer())
    {
        peer->repaint (window.getLocalBounds());
        peer->performAnyPendingRepaintsNow();
    }

    auto* display = frameworkDisplay();

    if (display == nullptr)
        return;

    // On the connection that will map the window, so the hints are there before the manager hears
    // that it shows.
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (auto* hints = x->xAllocSizeHints())
    {
        // The framework's own hints (the size limits) stay; the window's size and place are the user's.
        long supplied = 0;

        // Not among the framework's loaded calls; the same library's.
        if (XGetWMNormalHints (display, handle, hints, &supplied) == 0)
            hints->flags = 0;

        XWindowAttributes attributes {};

        if (x->xGetWindowAttributes (display, handle, &attributes) != 0)
        {
            hints->flags |= USPosition | USSize;
            hints->x = attributes.x;
            hints->y = attributes.y;
            hints->width = attributes.width;
            hints->height = attributes.height;
            x->xSetWMNormalHints (display, handle, hints);
        }

        x->xFree (hints);
    }
}

void keepPlaceOnceShown (juce::Component& window)
{
    auto& all = watches();
    all.erase (&window);
    // Without a manager the window is where the framework put it as soon as it shows. A connection
    // of its own: it selects the window's structure events and reads them itself, which on the
    // framework's connection would replace the framework's own event mask and race its event loop.
    // It lives only until the window is placed.
    if (auto* display = XOpenDisplay (nullptr))
        all[&window] = std::make_unique<PlacementWatch> (window, display);
}
} // namespace UI
