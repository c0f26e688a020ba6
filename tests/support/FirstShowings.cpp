#include "support/FirstShowings.h"

#include "support/XlibConnection.h"

#include <map>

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
};

FirstShowings::FirstShowings() : calls (std::make_unique<Calls>())
{
    auto& c = *calls;
    c.x.open (c.x.find (c.selectInput, "XSelectInput") && c.x.find (c.sync, "XSync") && c.x.find (c.pending, "XPending")
              && c.x.find (c.nextEvent, "XNextEvent"));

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
    auto& c = *calls;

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
        }
        else if (event.type == ConfigureNotify)
        {
            const auto& e = event.xconfigure;
            c.heard[e.window] = { e.x, e.y, e.width, e.height };
        }
        else if (event.type == MapNotify || event.type == ReparentNotify)
        {
            const auto shownWindow = event.type == MapNotify ? event.xmap.window : event.xreparent.window;

            if (c.shown.count (shownWindow) == 0)
                c.shown[shownWindow] = c.heard[shownWindow];
        }
    }

    if (const auto found = c.shown.find (window); found != c.shown.end())
        return found->second;

    return std::nullopt;
}
} // namespace testsupport
