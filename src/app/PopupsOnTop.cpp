// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/PopupsOnTop.h"

#include <algorithm>
#include <vector>

namespace
{
bool isTemporary (const juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

::Window handleOf (const juce::ComponentPeer& peer) { return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle(); }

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

    if (popups.empty() || ordinary.empty())
        return false;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    // The root's children, bottom to top.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x->xQueryTree (display, x->xDefaultRootWindow (display), &root, &parent, &children, &count) == 0 || children == nullptr)
        return false;

    const std::vector<::Window> stack (children, children + count);
    x->xFree (children);

    const auto place = [&stack] (::Window w) { return (int) (std::find (stack.begin(), stack.end(), w) - stack.begin()); };

    int highestOrdinary = -1;

    for (auto* peer : ordinary)
        if (const auto top = outermost (display, handleOf (*peer)); top != 0 && place (top) < (int) stack.size())
            highestOrdinary = std::max (highestOrdinary, place (top));

    bool raised = false;

    for (auto* peer : popups)
    {
        const auto top = outermost (display, handleOf (*peer));

        if (top == 0 || place (top) >= (int) stack.size() || place (top) > highestOrdinary)
            continue;

        x->xMapRaised (display, top);
        raised = true;
    }

    if (raised)
        x->xFlush (display);

    return raised;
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
