// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "app/StrandedXEvents.h"

StrandedXEvents::StrandedXEvents() { startTimer (intervalMs); }

StrandedXEvents::~StrandedXEvents() { stopTimer(); }

bool StrandedXEvents::handOver()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0, connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        waiting = x->xEventsQueued (display, QueuedAlready); // reads nothing from the socket
        connection = x->xConnectionNumber (display);
    }

    if (waiting <= 0)
        return false;

    // The framework's handler takes every queued event, as when the socket wakes it.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}

void StrandedXEvents::timerCallback() { handOver(); }
