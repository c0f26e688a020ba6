#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class MainComponent;

namespace testsupport
{
/** One window the main window opens beside itself: how the user opens it, and the window while it
    is open (else null). */
struct ToolWindowCase
{
    juce::String name;
    std::function<void()> open;
    std::function<juce::Component*()> find;
};

/** Every tool window of the main window, opened as a user does: the Tools entries, the rack's,
    the studio browser's and the stem and synth inspectors' pop-out buttons (for the given audio
    and MIDI tracks), and the neural stem window. */
std::vector<ToolWindowCase> everyToolWindow (MainComponent& window, int stemTrack, int synthTrack);

/** Selects the track with a click on its header through the display, scrolled into view first;
    the window is on the desktop. */
void selectTrackByItsHeader (MainComponent& window, int trackIndex);
} // namespace testsupport
