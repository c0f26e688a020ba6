#include "support/FirstShowings.h"

#include "support/XlibConnection.h"

#include <algorithm>
#include <map>
#include <set>

namespace testsupport
{
struct FirstShowings::Calls
{
    XlibConnection x;
    int (*selectInput) (Display*, Window, long) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    int (*pending) (Display*) = nullptr;
    int (*nextEvent) (Display*, XEvent*) = nullptr;
    std::map<unsigned long, juce::Rectangle<int>> heard, shown;
    std::vector<std::pair<unsigned long, juce::Rectangle<int>>> inOrder;
    std::set<unsigned long> frames, made;
};

FirstShowings::FirstShowings() : calls (std::make_unique<Calls>())
{
    auto& c = *calls;
    c.x.open (c.x.find (c.selectInput, "XSelectInput") && c.x.find (c.sync, "XSync")
              && c.x.find (c.pending, "XPending") && c.x.find (c.nextEvent, "XNextEvent"));

    if (c.x.display != nullptr)
    {
        c.selectInput (c.x.display, DefaultRootWindow (c.x.display), SubstructureNotifyMask);
        c.sync (c.x.display, False);
    }
}

FirstShowings::~FirstShowings() = default;

bool FirstShowings::isAvailable() const noexcept { return calls->x.display != nullptr; }

std::optional<juce::Rectangle<int>> FirstShowings::of (unsigned long window)
{
    readHeard();

    if (const auto found = calls->shown.find (window); found != calls->shown.end())
        return found->second;

    return std::nullopt;
}

std::vector<std::pair<unsigned long, juce::Rectangle<int>>> FirstShowings::all()
{
    readHeard();
    return calls->inOrder;
}

void FirstShowings::readHeard()
{
    auto& c = *calls;

    // A round trip first: what the server did before now has then all come in.
    if (c.x.display != nullptr)
        c.sync (c.x.display, False);

    while (c.x.display != nullptr && c.pending (c.x.display) > 0)
    {
        XEvent event {};
        c.nextEvent (c.x.display, &event);

        // Heard on the root: each event names the root, then the window it is about. Once a
        // manager framed the window, its moves are the frame's, no longer heard here.
        if (event.type == CreateNotify)
        {
            const auto& e = event.xcreatewindow;
            c.heard[e.window] = { e.x, e.y, e.width, e.height };
            c.made.insert (e.window);
        }
        else if (event.type == ConfigureNotify)
        {
            const auto& e = event.xconfigure;
            c.heard[e.window] = { e.x, e.y, e.width, e.height };
        }
        else if (event.type == MapNotify || event.type == ReparentNotify)
        {
            // A window another takes in is a manager's frame, not one the application showed.
            if (event.type == ReparentNotify && event.xreparent.parent != DefaultRootWindow (c.x.display))
            {
                const auto frame = event.xreparent.parent;
                c.frames.insert (frame);
                c.inOrder.erase (std::remove_if (c.inOrder.begin(),
                                                 c.inOrder.end(),
                                                 [frame] (const auto& shown)
                                                 { return shown.first == frame; }),
                                 c.inOrder.end());
            }

            // Given back to the root, a window is withdrawn, not shown.
            if ((event.type == MapNotify && c.frames.count (event.xmap.window) > 0)
                || (event.type == ReparentNotify
                    && event.xreparent.parent == DefaultRootWindow (c.x.display)))
                continue;

            const auto shownWindow = event.type == MapNotify ? event.xmap.window : event.xreparent.window;

            if (c.shown.count (shownWindow) == 0)
            {
                c.shown[shownWindow] = c.heard[shownWindow];

                if (c.made.count (shownWindow) > 0)
                    c.inOrder.emplace_back (shownWindow, c.heard[shownWindow]);
            }
        }
    }
}
} // namespace testsupport
