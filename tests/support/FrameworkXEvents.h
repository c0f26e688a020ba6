#pragma once

namespace testsupport
{
/** Hands the framework's window embedding a ConfigureNotify of the embedded window, as the
    framework's X event loop does when that window's size changes. True when an embedding took it. */
bool deliverEmbeddedWindowResize (unsigned long window);

/** Sends the window a close request (WM_DELETE_WINDOW) on the framework's own display connection
    and waits there for an answer, which reads the request into Xlib's queue and leaves the socket
    empty. True when the request waits in the queue. */
bool strandCloseRequest (unsigned long window);
/** True when the framework has handled every event the display has sent it so far; else hands
    over those that wait (as its own loop does when the socket wakes it) and returns false. */
bool frameworkHasReadTheDisplay();
/** True when the framework has handled every event the display sent it before this call: a round
    trip on its own connection brings them all into its queue first. Else hands over those that wait
    and returns false. */
bool frameworkHasHandledAllTheDisplaySent();
} // namespace testsupport
