#pragma once

/** The X calls of an embedded native window, kept here because Xlib's macros clash with the
    framework's names elsewhere. Message thread only. */
namespace EmbeddedWindowMap
{
/** Maps or unmaps the window on the application's display connection. */
void setMapped (unsigned long window, bool mapped);

/** False when the window is unmapped or gone. */
bool isMapped (unsigned long window);
} // namespace EmbeddedWindowMap
