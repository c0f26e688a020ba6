// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/PopupsOnTop.h"

#include "ui/window/OwnerWindow.h"

#include <algorithm>
#include <vector>

namespace
{
bool isTemporary (const juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

::Window handleOf (const juce::ComponentPeer& peer) { return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle(); }

/** True when another client stacks the root's children: a window manager, which keeps a window
    above the one it belongs to itself. */
bool managerStacks (::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};

    if (x->xGetWindowAttributes (display, x->xDefaultRootWindow (display), &attributes) == 0)
        return true;

    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

/** The root's child holding `window`: its manager's frame, or the window itself. */
::Window outermost (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();

    for (int depth = 0; depth < 16 && window != 0; ++depth)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            x->xFree (children);

        if (parent == root || parent == 0)
            return window;

        window = parent;
    }

    return 0;
}
} // namespace

PopupsOnTop::PopupsOnTop() { startTimer (intervalMs); }

PopupsOnTop::~PopupsOnTop() { stopTimer(); }

bool PopupsOnTop::raiseCovered()
{
    std::vector<juce::ComponentPeer*> popups, ordinary;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        auto& c = peer->getComponent();

        if (! c.isShowing())
            continue;

        if (! isTemporary (*peer))
            ordinary.push_back (peer);
        else if (dynamic_cast<juce::TooltipWindow*> (&c) == nullptr)
            popups.push_back (peer);
    }

    // A popup needs a window of ours that could cover it, an owned window its owner.
    if (ordinary.empty() || (popups.empty() && ordinary.size() < 2))
        return false;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Each request here waits for the display's answer: with a manager and no popup, only this one.
    const bool ownersToKeep = ordinary.size() > 1 && ! managerStacks (display);

    if (popups.empty() && ! ownersToKeep)
        return false;

    // The root's children, bottom to top.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x->xQueryTree (display, x->xDefaultRootWindow (display), &root, &parent, &children, &count) == 0 || children == nullptr)
        return false;

    const std::vector<::Window> stack (children, children + count);
    x->xFree (children);

    const auto place = [&stack] (::Window w) { return (int) (std::find (stack.begin(), stack.end(), w) - stack.begin()); };
    const auto placeOf = [&] (const juce::ComponentPeer& peer)
    {
        const auto top = outermost (display, handleOf (peer));
        return top != 0 && place (top) < (int) stack.size() ? place (top) : -1;
    };

    std::vector<int> ordinaryPlaces;
    int highestOrdinary = -1;

    for (auto* peer : ordinary)
    {
        ordinaryPlaces.push_back (placeOf (*peer));
        highestOrdinary = std::max (highestOrdinary, ordinaryPlaces.back());
    }

    std::vector<::Window> toRaise;

    // A tool window or dialog one of the windows it belongs to was raised over, where no manager
    // keeps it above its owner: the press that opened it asked to raise the owner, which can come
    // after it. Owners first, so a dialog of a tool window ends above both.
    if (ownersToKeep)
    {
        std::vector<size_t> owners (ordinary.size(), ordinary.size());

        for (size_t i = 0; i < ordinary.size(); ++i)
            if (const auto owner = (::Window) UI::ownerOfNativeWindow (handleOf (*ordinary[i])); owner != 0)
                for (size_t j = 0; j < ordinary.size(); ++j)
                    if (j != i && handleOf (*ordinary[j]) == owner)
                        owners[i] = j;

        std::vector<std::pair<int, ::Window>> covered; // owners up the chain, frame

        for (size_t i = 0; i < ordinary.size(); ++i)
        {
            bool under = false;
            int depth = 0;

            for (auto j = owners[i]; j < ordinary.size() && depth < 16; j = owners[j], ++depth)
                under = under || ordinaryPlaces[j] > ordinaryPlaces[i];

            if (under && ordinaryPlaces[i] >= 0)
                covered.emplace_back (depth, stack[(size_t) ordinaryPlaces[i]]);
        }

        std::sort (covered.begin(), covered.end());

        for (const auto& c : covered)
            toRaise.push_back (c.second);
    }

    // Popups last, above every window of ours, those just raised too.
    const bool raisedOwned = ! toRaise.empty();

    for (auto* peer : popups)
        if (const auto at = placeOf (*peer); at >= 0 && (at <= highestOrdinary || raisedOwned))
            toRaise.push_back (stack[(size_t) at]);

    for (const auto window : toRaise)
        x->xMapRaised (display, window);

    if (! toRaise.empty())
        x->xFlush (display);

    return ! toRaise.empty();
}

unsigned long PopupsOnTop::outermostOf (unsigned long window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return outermost (display, (::Window) window);
}

void PopupsOnTop::timerCallback() { raiseCovered(); }
