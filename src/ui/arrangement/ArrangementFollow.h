#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace UI
{
/** The rules the arrangement's transport follow applies each tick: where the lanes scroll to keep
    the playhead in view, where a loop wraps the playhead back to, and which mix the monitoring
    button shows. Pure functions, so the tick stays a list of calls. */
namespace ArrangementFollow
{
/** The horizontal scroll that keeps the playhead in view, or nothing when the view stays put.
    A playhead at 0.01 s or less scrolls to the start; past 82 % of the visible width (or left of
    its left edge) the playhead lands at 16 % of the width, or at the left edge with toStart. */
std::optional<int> computeFollowScroll (bool followOn, double playheadSeconds, float zoom, int visibleWidth,
                                        int currentScroll, bool toStart);

/** The loop bounds in seconds of bars [startBar, endBar) at the tempo, the end at least one bar
    after the start, whichever order the bars come in; nothing when bpm is 0 or less. */
std::optional<juce::Range<double>> loopBoundsSeconds (int startBar, int endBar, double bpm);

/** Where a running playhead at `position` wraps to: the loop start when it lies more than
    0.02 s before the loop or at or past its end; nothing otherwise. */
std::optional<double> computeLoopWrap (double position, int startBar, int endBar, double bpm);

/** What the Live Mix / Master WAV button shows. */
struct MonitoringStatus
{
    bool liveMix = true; // the mode: Live Mix, else the Master WAV reference
    bool enabled = false;
    juce::String text, tooltip;
};

/** From three engine flags: a mastered reference is loaded, MIDI is loaded, Live Mix is chosen. */
MonitoringStatus describeMonitoringStatus (bool referenceLoaded, bool midiLoaded, bool liveMixChosen);
} // namespace ArrangementFollow
} // namespace UI
