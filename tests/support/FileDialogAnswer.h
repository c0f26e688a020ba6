#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Waits for the application's own file dialog (the one shown when the desktop offers no native
    dialog, as under Xvfb), types `chosen` into it and presses its action button, as a user would.
    False when no dialog showed up within the time. */
bool answerFileDialog (const juce::File& chosen, int timeoutMs = 20000);
} // namespace testsupport
