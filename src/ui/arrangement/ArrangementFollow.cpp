/*
 * Each function works from its arguments alone and keeps no state between ticks. An empty optional
 * means that nothing has to move. computeLoopWrap takes its bounds from loopBoundsSeconds, so
 * reversed or equal bars and an unusable tempo are settled there, once.
 */
#include "ui/arrangement/ArrangementFollow.h"

#include <cmath>

namespace UI::ArrangementFollow
{
namespace
{
constexpr double atStartSeconds = 0.01;
constexpr int minimumFollowWidth = 48;
constexpr double leftMarginPixels = 8.0;
constexpr double rightEdgeShare = 0.82;
constexpr double landingShare = 0.16;
constexpr double earlyWrapSeconds = 0.02;
} // namespace

std::optional<int> computeFollowScroll (bool followOn, double playheadSeconds, float zoom, int visibleWidth,
                                        int currentScroll, bool toStart)
{
    if (! followOn)
        return std::nullopt;

    double target = 0.0;

    if (playheadSeconds > atStartSeconds)
    {
        // Only this branch depends on the width; a playhead at the start returns the view to 0
        // even when it is too narrow to follow.
        if (visibleWidth <= minimumFollowWidth)
            return std::nullopt;

        const double width = visibleWidth;
        const double px = juce::jmax (zoom, 0.1f) * 100.0 * playheadSeconds;
        const double scroll = currentScroll;

        // At zoom 1, 1000 px of width and scroll 0, a playhead at 9 s has px 900, past 820, so the
        // view moves to 740. The next move comes only past 1560, so the view pages along instead
        // of creeping.
        if (scroll + leftMarginPixels > px)
            target = toStart ? px : px - landingShare * width;
        else if (px > scroll + rightEdgeShare * width)
            target = px - landingShare * width;
        else
            return std::nullopt;
    }

    return juce::jmax (0, (int) std::lround (target));
}

std::optional<juce::Range<double>> loopBoundsSeconds (int startBar, int endBar, double bpm)
{
    // Written as a negation so that a NaN tempo is turned away too.
    if (! (bpm > 0.0))
        return std::nullopt;

    const double barSeconds = 240.0 / bpm;
    const int first = juce::jmin (startBar, endBar);
    // Bars 4 and 4 at 120 bpm become 4 to 5, which is 8 to 10 s.
    const int last = juce::jmax (juce::jmax (startBar, endBar), first + 1);
    return juce::Range<double> (first * barSeconds, last * barSeconds);
}

std::optional<double> computeLoopWrap (double position, int startBar, int endBar, double bpm)
{
    const auto bounds = loopBoundsSeconds (startBar, endBar, bpm);

    if (! bounds.has_value())
        return std::nullopt;

    // For a loop of 8 to 10 s, 7.99 stays put, while 7.97 and 10.0 go to 8.
    if (position < bounds->getStart() - earlyWrapSeconds || position >= bounds->getEnd())
        return bounds->getStart();

    return std::nullopt;
}

MonitoringStatus describeMonitoringStatus (bool referenceLoaded, bool midiLoaded, bool liveMixChosen)
{
    MonitoringStatus status;

    // The order of the tests matters: liveMixChosen counts only once both the reference and MIDI
    // are loaded, the two cases in which the button is enabled.
    if (! referenceLoaded)
    {
        status.liveMix = true;
        status.enabled = false;
        status.text = "Live Mix";
        status.tooltip = "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master.";
    }
    else if (! midiLoaded)
    {
        status.liveMix = false;
        status.enabled = false;
        status.text = "Master WAV";
        status.tooltip = "Master WAV reference active - MIDI track faders & Aux sends are bypassed "
                         "(no MIDI loaded to switch to Live Mix).";
    }
    else if (! liveMixChosen)
    {
        status.liveMix = false;
        status.enabled = true;
        status.text = "Master WAV";
        status.tooltip = "Master WAV reference active - MIDI track faders & Aux sends are bypassed. "
                         "Click to switch to Live Mix or move any MIDI fader/send.";
    }
    else
    {
        status.liveMix = true;
        status.enabled = true;
        status.text = "Live Mix";
        status.tooltip = "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master. "
                         "Click to A/B Master WAV reference.";
    }

    return status;
}
} // namespace UI::ArrangementFollow
