/*
 * Checks the overlay painting functions in two ways: the rectangles they compute are compared with
 * numbers worked out by hand, and the pixels they paint are read back from an off-screen image.
 * The shared 1248 x 700 view fixes the scale, so a bar is 200 px wide and time 0 lies at x 248.
 * Overlay state is set through its own setters and then handed to the functions with the geometry,
 * while drawing tests fill a scene by hand. Several tests change one state or scene step by step,
 * so the order of their blocks matters.
 */
#include "ui/arrangement/ArrangementOverlayPainting.h"

#include "ui/arrangement/ArrangementPainting.h"

#include "ArrangementOverlayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Rect = juce::Rectangle<float>;

using overlaytest::threeLanes;
using overlaytest::viewGeometry;

/** Colours read back from an image lose a little to premultiplied alpha. */
void expectNear (juce::Colour actual, juce::Colour expected)
{
    // Very faint colours need a wider margin, because premultiplied storage scales each channel by
    // alpha. At alpha 20 one stored step is worth 255 / 20, or about 13 levels, once the colour is
    // read back.
    const int tolerance = expected.getAlpha() < 32 ? 12 : 3;

    for (const auto& [a, e] : { std::pair { actual.getAlpha(), expected.getAlpha() },
                                { actual.getRed(), expected.getRed() },
                                { actual.getGreen(), expected.getGreen() },
                                { actual.getBlue(), expected.getBlue() } })
        EXPECT_NEAR ((int) a, (int) e, tolerance) << actual.toDisplayString (true) << " vs "
                                                   << expected.toDisplayString (true);
}

juce::Image paintInto (const UI::ArrangementGeometry& geometry, const std::function<void (juce::Graphics&)>& painter)
{
    // The image starts fully transparent, so an alpha of 0 in the tests below means the painter
    // drew nothing at that pixel.
    juce::Image image (juce::Image::ARGB, geometry.width, geometry.height, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// A mark is the product of bar ranges and matched lanes. Without ranges it covers the whole song,
// without names it spans the lanes in one rectangle, and with neither there is no mark.
TEST (ArrangementOverlayPainting, ChangeMarksCoverTheirBarsOnTheMarkedLanes)
{
    struct Case
    {
        const char* what;
        // First and last bar, counted from 1 and both included: { 2, 3 } starts one bar in, at 248
        // + 200 = 448, and is two bars or 400 px wide.
        std::vector<std::pair<int, int>> ranges;
        juce::StringArray names;
        double scrollX;
        std::vector<Rect> expected;
    };

    // Lane y values are canvas positions plus the 72 px above the lanes, so the bass lane at 110
    // is expected at 182. In the scrolled case bars 1 to 4 would run from -52 to 748, and cutting
    // at 248 leaves 500 px. Two ranges on two lanes give four rectangles, ordered range by range.
    const Case cases[] = {
        { "bars only: one span over every lane", { { 2, 3 } }, {}, 0.0, { { 448, 90, 400, 294 } } },
        { "names only: the whole song", {}, { "bass" }, 0.0, { { 248, 182, 1000, 92 } } },
        { "two lanes, two ranges", { { 1, 1 }, { 4, 4 } }, { "drums", "keys" }, 0.0,
          { { 248, 90, 200, 92 }, { 248, 292, 200, 92 }, { 848, 90, 200, 92 }, { 848, 292, 200, 92 } } },
        { "a first bar below 1 and a last before the first", { { -2, -5 } }, {}, 0.0, { { 248, 90, 200, 294 } } },
        { "scrolled: cut at the lanes' left edge", { { 1, 4 } }, {}, 300.0, { { 248, 90, 500, 294 } } },
        { "scrolled past the range", { { 1, 1 } }, {}, 300.0, {} },
        { "a name that matches nothing", { { 1, 4 } }, { "vocals" }, 0.0, {} },
        { "labels alone mark nothing", {}, {}, 0.0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto geometry = viewGeometry();
        geometry.scrollX = c.scrollX;
        UI::ArrangementOverlayState state;
        state.setChangeMarks ({ "tighter" }, c.ranges, c.names);
        // The last argument is the song length in bars. It decides the width when there are names
        // but no ranges: 5 bars x 200 px = 1000.
        EXPECT_EQ (UI::computeChangeMarkRects (geometry, threeLanes(), state, 5), c.expected);
    }

    // Far zoomed out a one-bar mark stays 4 px wide.
    auto geometry = viewGeometry();
    // One bar is now 200 x 0.01 = 2 px, below the minimum width.
    geometry.zoom = 0.01;
    UI::ArrangementOverlayState state;
    state.setChangeMarks ({}, { { 3, 3 } }, {});
    const auto narrow = UI::computeChangeMarkRects (geometry, threeLanes(), state, 8);
    ASSERT_EQ (narrow.size(), 1u);
    EXPECT_EQ (narrow[0].getWidth(), 4.0f);
}

// The badge text joins the lane names and the labels, and it stays empty without names. The badge
// sits 8 px right of and 3 px below the mark's corner.
TEST (ArrangementOverlayPainting, BadgeNeedsNamesAndRoom)
{
    UI::ArrangementOverlayState state;
    state.setChangeMarks ({ "tighter", "busier" }, { { 1, 4 } }, { "Bass", "Drums" });
    const auto text = UI::changeMarkText (state);
    EXPECT_EQ (text, "Bass, Drums | tighter, busier");

    // The text has 29 characters, so the uncut badge is 29 x 6.5 + 14 = 202.5 px wide. A narrow
    // mark limits it to its own width less 12: 100 gives 88 and 48 gives 36. The last two rows
    // fall just short of the room needed, 40 px in width and 19 px in height.
    const std::pair<Rect, Rect> cases[] = {
        { { 300, 100, 400, 92 }, { 308, 103, text.length() * 6.5f + 14.0f, 15 } },
        { { 300, 100, 100, 92 }, { 308, 103, 88, 15 } }, // cut to the mark
        { { 300, 100, 48, 20 }, { 308, 103, 36, 15 } },
        { { 300, 100, 40, 92 }, {} },
        { { 300, 100, 400, 19 }, {} },
    };

    for (const auto& [mark, badge] : cases)
    {
        SCOPED_TRACE (mark.toString());
        EXPECT_EQ (UI::changeMarkBadgeBounds (mark, text), badge);
    }

    // A short text still gets a 52 px badge; bar ranges alone give no text and no badge.
    EXPECT_EQ (UI::changeMarkBadgeBounds ({ 0, 0, 400, 92 }, "Bass").getWidth(), 52.0f);
    state.setChangeMarks ({ "tighter" }, { { 1, 4 } }, {});
    EXPECT_EQ (UI::changeMarkText (state), juce::String());
    EXPECT_TRUE (UI::changeMarkBadgeBounds ({ 0, 0, 400, 92 }, UI::changeMarkText (state)).isEmpty());
}

TEST (ArrangementOverlayPainting, ScrubBoxShowsMinutesAndFlipsNearTheRightEdge)
{
    // Seconds are cut, not rounded, and times before the start read as zero.
    const std::pair<double, const char*> times[] = { { -3.0, "0:00" }, { 0.99, "0:00" }, { 65.9, "1:05" },
                                                     { 600.0, "10:00" } };

    for (const auto& [seconds, text] : times)
        EXPECT_EQ (UI::formatScrubTime (seconds), text) << seconds;

    const auto geometry = viewGeometry();
    EXPECT_EQ (UI::scrubTimeBoxBounds (geometry, 600.0f), Rect (610, 54, 44, 16));
    // The box ends at 1190 + 10 + 44 = 1244, the last position that leaves 4 px to the view's
    // right edge. One pixel further and it moves to the playhead's left.
    EXPECT_EQ (UI::scrubTimeBoxBounds (geometry, 1190.0f), Rect (1190 + 10, 54, 44, 16));
    EXPECT_EQ (UI::scrubTimeBoxBounds (geometry, 1191.0f), Rect (1191 - 54, 54, 44, 16));

    // The box is painted only while scrubbing, and a move's repaint strip holds all of it.
    for (const bool scrubbing : { false, true })
    {
        SCOPED_TRACE (scrubbing);
        const auto image = paintInto (geometry, [&] (juce::Graphics& g)
                                      { UI::paintPlayhead (g, geometry, 9.5, scrubbing); });
        // At 100 px a second, 9.5 s lies 950 px into the lanes. That is past the turning point, so
        // the box is looked for 30 px to the left and must be absent on the right.
        const int x = 248 + 950;
        EXPECT_EQ (image.getPixelAt (x, 400).getARGB(), 0xff1e90ffu);
        EXPECT_EQ (image.getPixelAt (x, 36 + 20).getARGB(), 0xff1e90ffu); // the head
        EXPECT_EQ (image.getPixelAt (x - 30, 36 + 20).getAlpha() > 0, scrubbing);
        EXPECT_EQ (image.getPixelAt (x + 30, 36 + 20).getAlpha(), 0);

        // The strip is computed without knowing whether a scrub is going on, so it has to hold the
        // box in both cases.
        const auto strip = UI::playheadPaintBounds (geometry, 9.5);
        EXPECT_TRUE (strip.contains (UI::scrubTimeBoxBounds (geometry, (float) x).getSmallestIntegerContainer()));
    }
}

TEST (ArrangementOverlayPainting, PlayheadStaysOutOfTheTrackColumn)
{
    auto geometry = viewGeometry();
    geometry.scrollX = 4.0; // time 0 lies 4 px left of the lanes
    const auto image = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintPlayhead (g, geometry, 0.0, true); });

    // The playhead's centre is at 244, inside the track column, so the left half of its head would
    // cover these pixels if it were not clipped.
    for (int x = 230; x < 248; ++x)
        EXPECT_EQ (image.getPixelAt (x, 60).getAlpha(), 0) << x;

    EXPECT_GT (image.getPixelAt (249, 60).getAlpha(), 0); // the right half of the head

    // Farther left than 8 px the playhead is not drawn at all.
    geometry.scrollX = 9.0;
    const auto gone = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintPlayhead (g, geometry, 0.0, false); });
    EXPECT_EQ (gone.getPixelAt (249, 60).getAlpha(), 0);
}

TEST (ArrangementOverlayPainting, LoopBandShowsOnlyWithALoopOrARangeInItsColour)
{
    const auto geometry = viewGeometry();
    struct Case
    {
        bool enabled, active;
        juce::uint32 colour; // 0: nothing drawn
    };
    const Case cases[] = { { false, false, 0 }, { true, false, 0xff007acc }, { false, true, 0xffe67e22 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.enabled) + juce::String ((int) c.active));
        UI::OverlayScene scene;
        // These values are bar boundaries counted from 0. Once put in order, 1 and 3 give a band
        // from x 448 to 848, with 648 in its middle.
        scene.loopStartBar = 3; // given backwards: bars 1..3
        scene.loopEndBar = 1;
        scene.loopEnabled = c.enabled;
        scene.barRangeActive = c.active;
        const auto image = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintLoopBand (g, geometry, scene); });
        const auto inside = image.getPixelAt (248 + 400, 300);

        if (c.colour == 0)
        {
            EXPECT_EQ (inside.getAlpha(), 0);
            continue;
        }

        expectNear (inside, juce::Colour (c.colour).withAlpha (c.enabled ? 0.08f : 0.04f));
        // The edge line lies over the band.
        EXPECT_GT (image.getPixelAt (248 + 200, 300).getAlpha(), inside.getAlpha() + 100);
        EXPECT_EQ (image.getPixelAt (248 + 100, 300).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (248 + 400, 60).getAlpha(), 0); // not in the strip
    }
}

TEST (ArrangementOverlayPainting, DropHintShowsTheNewTrackBoxOrTheTargetLaneAndTheDropBeat)
{
    const auto geometry = viewGeometry();
    UI::OverlayScene scene;
    scene.fileDragOver = true;
    scene.dropOverLanes = true;
    scene.dropBeat = 6.0; // 3 s at 120 BPM: x 548

    const auto box = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintDropHint (g, geometry, scene); });
    EXPECT_GT (box.getPixelAt (700, 700 - 56 + 22).getAlpha(), 0); // the box near the bottom
    EXPECT_EQ (box.getPixelAt (700, 300).getAlpha(), 0);
    EXPECT_EQ (box.getPixelAt (548, 300).getARGB(), 0xff54aef5u);

    // The lane is given in canvas coordinates, so its row is expected at y 182 to 274 in the view.
    // With a target lane set, the new-track box must disappear.
    scene.dropTargetLane = { 0, 110, 1000, 92 };
    scene.dropOverLanes = false; // over the track list: the playhead decides, no line
    const auto lane = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintDropHint (g, geometry, scene); });
    EXPECT_EQ (lane.getPixelAt (700, 183).getARGB(), 0xff2196f3u); // the row's outline
    expectNear (lane.getPixelAt (700, 230), juce::Colour (0x2e2196f3u));
    EXPECT_EQ (lane.getPixelAt (700, 700 - 30).getAlpha(), 0);
    // This pixel lies on the drop beat's x but above the target row, so only a drop line could
    // colour it.
    EXPECT_EQ (lane.getPixelAt (548, 100).getAlpha(), 0);

    // The target lane is still set, which shows that ending the drag is enough to hide the hint.
    scene.fileDragOver = false;
    const auto none = paintInto (geometry, [&] (juce::Graphics& g) { UI::paintDropHint (g, geometry, scene); });
    EXPECT_EQ (none.getPixelAt (700, 230).getAlpha(), 0);
}

TEST (ArrangementOverlayPainting, PulseTurnsAndItsRepaintHoldsEverythingItPaints)
{
    UI::ArrangementOverlayState state;
    EXPECT_FALSE (state.advancePulse());
    EXPECT_EQ (state.pulsePhase, 0.0f);

    // The empty range 2 to 2 is widened to one bar, hence the 2 to 3 used for the rectangles
    // below.
    state.setRegenerating (2, 2, juce::StringArray ("Bass"), true);
    // Each step adds 0.14, and 44 steps reach 6.16, still below a full turn of about 6.283.
    for (int i = 0; i < 44; ++i)
        ASSERT_TRUE (state.advancePulse());
    EXPECT_NEAR (state.pulsePhase, 44 * 0.14f, 1.0e-4f);
    ASSERT_TRUE (state.advancePulse()); // 6.3 wraps
    EXPECT_NEAR (state.pulsePhase, 45 * 0.14f - 6.2831855f, 1.0e-4f);

    const auto geometry = viewGeometry();
    const auto rects = UI::computeBarOverlayRects (geometry, threeLanes(), 2, 3, state.regeneratingTrackNames);
    ASSERT_EQ (rects.size(), 1u);
    const auto bounds = UI::regeneratingPaintBounds (geometry, state, rects);
    EXPECT_TRUE (bounds.contains (rects[0].getSmallestIntegerContainer()));
    EXPECT_TRUE (bounds.contains (
        UI::barOverlayLabelBounds (geometry, state.regeneratingLabel(), rects, 7.2f).getSmallestIntegerContainer()));
    EXPECT_TRUE (bounds.contains (UI::rulerRangeBounds (geometry, 2, 3, 20.0f).getSmallestIntegerContainer()));
    // Holding everything is not enough: the area must also stay small, or each pulse step would
    // repaint much of the view.
    EXPECT_LT (bounds.getWidth(), geometry.width / 2);

    // New change marks start the pulse again.
    state.setChangeMarks ({}, { { 1, 2 } }, {});
    EXPECT_EQ (state.pulsePhase, 0.0f);
    EXPECT_TRUE (state.regenerating);

    state.clearRegenerating();
    // The same rectangles are passed again, so the empty result comes from the state alone.
    EXPECT_TRUE (UI::regeneratingPaintBounds (geometry, state, rects).isEmpty());
}
} // namespace
