#pragma once

namespace testsupport
{
/** Hands the framework's window embedding a ConfigureNotify of the embedded window, as the
    framework's X event loop does when that window's size changes. True when an embedding took it. */
bool deliverEmbeddedWindowResize (unsigned long window);
} // namespace testsupport
