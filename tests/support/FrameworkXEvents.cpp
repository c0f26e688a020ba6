// The framework's display connection and X calls are only declared with its X headers; Xlib's
// macros then stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/FrameworkXEvents.h"

#include "app/StrandedXEvents.h"

namespace juce
{
// The framework's X event loop hands every event to its embeddings through this.
bool juce_handleXEmbedEvent (ComponentPeer*, void*);
} // namespace juce

namespace testsupport
{
bool deliverEmbeddedWindowResize (unsigned long window)
{
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = (::Window) window;
    event.xconfigure.width = event.xconfigure.height = 1;
    return juce::juce_handleXEmbedEvent (nullptr, &event);
}

bool strandCloseRequest (unsigned long window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || window == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window;
    event.xclient.message_type = x->xInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x->xInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    if (x->xSendEvent (display, (::Window) window, False, NoEventMask, &event) == 0)
        return false;

    x->xSync (display, False);
    return x->xEventsQueued (display, QueuedAlready) > 0;
}

namespace
{
/** True when no event of the display's waits for the framework; else hands over those that wait. A
    round trip on its own connection first brings in every event the display sent before it. */
bool nothingWaitsForTheFramework (bool roundTripFirst)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return true;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x = juce::X11Symbols::getInstance();

        if (roundTripFirst)
            x->xSync (display, False);

        // Reads what the socket holds into Xlib's queue, where only a hand-over reaches it.
        if (x->xEventsQueued (display, QueuedAfterReading) <= 0)
            return true;
    }

    StrandedXEvents::handOver();
    return false;
}
} // namespace

bool frameworkHasReadTheDisplay() { return nothingWaitsForTheFramework (false); }

bool frameworkHasHandledAllTheDisplaySent() { return nothingWaitsForTheFramework (true); }
} // namespace testsupport
