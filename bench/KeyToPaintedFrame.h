#pragma once

#include "FrameTimes.h"
#include "support/DisplayInput.h"

namespace bench
{
/** The nth key of typing `typed` and taking it out again with Backspace, over and over. */
juce::KeyPress typingKey (const juce::String& typed, int n);

/** Clicks into the field through the display, as a hand gives it the keyboard; false when it has not
    taken the keyboard within 30 s. */
bool clickForKeyboard (testsupport::DisplayInput& display, juce::Component& field);

/** Sends the key through the display and runs the message loop until the field's search has run
    (`searches` passes the count it had) and the window has painted after it, by the framework's own
    repaint with nothing forced. The milliseconds from the key, or a negative value when that frame
    has not come within 30 s. */
double keyToPaintedFrame (testsupport::DisplayInput& display, const juce::KeyPress& key, juce::ComponentPeer& peer,
                          const int& searches, const int& paintsAtSearch, const PaintCountingHost& host);
/** Each iteration of the benchmark types the next key of `typed` (then Backspaces it out) into the
    field through the display, after a click gave it the keyboard, and times it to its painted frame
    as keyToPaintedFrame does. The frames' times; the keys whose frame did not come are counted as
    keys_without_a_frame. */
std::vector<double> keysToPaintedFrames (benchmark::State& state, const juce::String& typed, juce::Component& field,
                                         juce::ComponentPeer& peer, const int& searches, const int& paintsAtSearch,
                                         const PaintCountingHost& host);
} // namespace bench
