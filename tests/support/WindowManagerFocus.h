#pragma once

namespace testsupport
{
/** True when a window manager runs on the test's display (it names its check window on the root). */
bool displayHasWindowManager();

/** What a window manager does with a click into a window (click to focus): it gives the window the
    focus, as a request from the user (source 2) made now. */
void windowManagerFocusesOnClick (void* nativeWindow);
} // namespace testsupport
