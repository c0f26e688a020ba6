/*
 * Checks three free functions that take plain values and hand back a result, so no view, engine or
 * message loop is set up. Each test walks a table of inputs and expected results under a scoped
 * trace, and its non-fatal checks let one run report every failing row. The tests share no state
 * and can run in any order.
 */
#include "ui/arrangement/ArrangementFollow.h"

#include <gtest/gtest.h>

namespace
{
using namespace UI::ArrangementFollow;

TEST (ArrangementFollow, ScrollsSoThePlayheadStaysInView)
{
    struct Case
    {
        const char* what;
        bool follow;
        double playhead;
        float zoom;
        int width, scroll;
        bool toStart;
        // An empty optional means the scroll stays put, which differs from 0, a real scroll to the
        // start.
        std::optional<int> expected;
    };
    // Positions work out at 100 px a second times zoom: 8.3 s is 830 px, past 82 % of 1000, so the
    // view scrolls to 830 - 160 = 670. At 8.1 s the 810 px are still short of 820. With toStart
    // the playhead lands on the left edge, without the 160 px margin.
    const Case cases[] = {
        { "past 82 % lands at 16 %", true, 8.3, 1.0f, 1000, 0, false, 670 },
        { "comfortably visible stays", true, 8.1, 1.0f, 1000, 0, false, std::nullopt },
        { "seek left of the view", true, 10.0, 1.0f, 1000, 2000, false, 840 },
        { "seek near the start clamps to 0", true, 0.5, 1.0f, 1000, 2000, false, 0 },
        { "left of the view to the start", true, 10.0, 1.0f, 1000, 2000, true, 1000 },
        { "at the start scrolls to 0", true, 0.005, 1.0f, 1000, 2000, false, 0 },
        { "narrow views never follow", true, 8.3, 1.0f, 48, 0, false, std::nullopt },
        { "narrow views still go back to 0", true, 0.0, 1.0f, 48, 500, false, 0 },
        { "zoom 2 doubles the pixels", true, 4.2, 2.0f, 1000, 0, false, 680 },
        { "zoom below 0.1 counts as 0.1", true, 83.0, 0.0f, 1000, 0, false, 670 },
        { "follow off never scrolls", false, 8.3, 1.0f, 1000, 0, false, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (computeFollowScroll (c.follow, c.playhead, c.zoom, c.width, c.scroll, c.toStart), c.expected);
    }
}

TEST (ArrangementFollow, WrapsARunningPlayheadIntoTheLoop)
{
    struct Case
    {
        double position;
        int startBar, endBar;
        double bpm;
        std::optional<double> expected;
    };
    // At 120 BPM these rows count 2 s a bar, so bars 2..4 run from 4 s to 8 s, and reaching the
    // end wraps. A position just before the start snaps onto it: 3.97 does, 3.99 is close enough
    // to be left alone. A tempo of 0 gives no wrap.
    const Case cases[] = {
        { 8.0, 2, 4, 120.0, 4.0 },  { 7.99, 2, 4, 120.0, std::nullopt }, { 3.97, 2, 4, 120.0, 4.0 },
        { 3.99, 2, 4, 120.0, std::nullopt }, { 8.0, 4, 2, 120.0, 4.0 }, // bars in either order
        { 6.0, 2, 2, 120.0, 4.0 },  // an empty range still loops one bar
        { 8.0, 2, 4, 0.0, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.position << " s in bars " << c.startBar << ".." << c.endBar);
        EXPECT_EQ (computeLoopWrap (c.position, c.startBar, c.endBar, c.bpm), c.expected);
    }
}

TEST (ArrangementFollow, MonitoringButtonFollowsTheThreeEngineFlags)
{
    struct Case
    {
        bool reference, midi, liveMix;
        bool expectLiveMix, enabled;
        const char* text;
        const char* tooltip;
    };
    // The button is enabled just in the rows with both a reference and MIDI. In the second row the
    // live mix flag is set, yet without MIDI the status still reports the reference.
    const Case cases[] = {
        { false, true, true, true, false, "Live Mix",
          "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master." },
        { true, false, true, false, false, "Master WAV",
          "Master WAV reference active - MIDI track faders & Aux sends are bypassed (no MIDI loaded to switch to "
          "Live Mix)." },
        { true, true, false, false, true, "Master WAV",
          "Master WAV reference active - MIDI track faders & Aux sends are bypassed. Click to switch to Live Mix "
          "or move any MIDI fader/send." },
        { true, true, true, true, true, "Live Mix",
          "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master. Click to A/B Master "
          "WAV reference." },
    };

    for (const auto& c : cases)
    {
        // The rows carry no name, and their tooltips all differ, so the tooltip tells which one
        // failed.
        SCOPED_TRACE (c.tooltip);
        const auto status = describeMonitoringStatus (c.reference, c.midi, c.liveMix);
        EXPECT_EQ (status.liveMix, c.expectLiveMix);
        EXPECT_EQ (status.enabled, c.enabled);
        EXPECT_EQ (status.text, c.text);
        EXPECT_EQ (status.tooltip, c.tooltip);
    }
}
} // namespace
