/*
 * Checks the overlay geometry and the overlay state without painting anything. Bar ranges and lane
 * names go through computeBarOverlayRects and come back as view rectangles, clipped to the lanes
 * area. The state's setters turn bar ranges into label texts and switch off the overlays they
 * replace. Ranges count bars from 0 and leave out the end bar, while the labels count from 1 and
 * include it.
 */
#include "ui/arrangement/ArrangementOverlays.h"

#include "ArrangementOverlayTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using overlaytest::threeLanes;
using overlaytest::viewGeometry;

// Names match without regard to case and as part of a lane's name: "bass" finds "808 Bass" and
// "keys" finds "Rhodes (keys)". Each matched lane gets its own rectangle.
TEST (ArrangementOverlays, RectanglesFollowTheNamedLanesAndTheBars)
{
    const auto geometry = viewGeometry();
    const auto lanes = threeLanes();

    const auto bass = UI::computeBarOverlayRects (geometry, lanes, 1, 3, juce::StringArray ("bass"));
    ASSERT_EQ (bass.size(), 1u);
    EXPECT_EQ (bass[0], juce::Rectangle<float> (448.0f, 182.0f, 400.0f, 92.0f));

    const auto two = UI::computeBarOverlayRects (geometry, lanes, 0, 1, juce::StringArray ("drums", "keys"));
    ASSERT_EQ (two.size(), 2u);
    EXPECT_EQ (two[0].getY(), 90.0f);
    EXPECT_EQ (two[1].getY(), 292.0f);

    // With no names, one rectangle runs from the first lane's top to the last lane's bottom,
    // including the gap between them.
    const auto all = UI::computeBarOverlayRects (geometry, lanes, 0, 1, {});
    ASSERT_EQ (all.size(), 1u);
    EXPECT_EQ (all[0], juce::Rectangle<float> (248.0f, 90.0f, 200.0f, 312.0f - 18.0f));

    EXPECT_TRUE (UI::computeBarOverlayRects (geometry, lanes, 0, 4, juce::StringArray ("vocals")).empty());
}

TEST (ArrangementOverlays, RangesAreClippedAndKeptVisible)
{
    auto geometry = viewGeometry();
    const auto lanes = threeLanes();

    // Scrolled past bar 2: a range ending there is left of the lanes.
    geometry.scrollX = 500.0;
    // Bar 2 ends at 248 + 400 - 500 = 148, left of the lanes' edge at 248.
    EXPECT_TRUE (UI::computeBarOverlayRects (geometry, lanes, 0, 2, {}).empty());

    // Starting left of the view, the rectangle starts at the lanes' left edge.
    const auto clipped = UI::computeBarOverlayRects (geometry, lanes, 0, 4, {});
    ASSERT_EQ (clipped.size(), 1u);
    EXPECT_EQ (clipped[0].getX(), 248.0f);
    // Four bars end at 248 + 800 - 500 = 548.
    EXPECT_EQ (clipped[0].getRight(), 548.0f);

    // Far zoomed out a bar is 2 px, but the rectangle stays 8 px wide; an end before the start is one bar.
    geometry.scrollX = 0.0;
    geometry.zoom = 0.01;
    const auto narrow = UI::computeBarOverlayRects (geometry, lanes, 5, 5, {});
    ASSERT_EQ (narrow.size(), 1u);
    EXPECT_EQ (narrow[0].getWidth(), 8.0f);

    // Vertical scrolling clips lanes at the top of the lanes area, hidden lanes are skipped.
    geometry.zoom = 1.0;
    geometry.scrollY = 150.0;
    auto hidden = lanes;
    hidden[2].visible = false;
    const auto scrolled = UI::computeBarOverlayRects (geometry, hidden, 0, 1, juce::StringArray ("bass", "keys"));
    ASSERT_EQ (scrolled.size(), 1u);
    EXPECT_EQ (scrolled[0].getY(), 72.0f);
    // The bass lane would lie at y 32 to 124. Its top is cut at 72 and its bottom stays at 124.
    EXPECT_EQ (scrolled[0].getBottom(), 202.0f + 72.0f - 150.0f);

    // No room for lanes: nothing.
    geometry.width = 200;
    EXPECT_TRUE (UI::computeBarOverlayRects (geometry, lanes, 0, 1, {}).empty());
}

TEST (ArrangementOverlays, LabelsAndTheStatesExcludeEachOther)
{
    UI::ArrangementOverlayState state;
    EXPECT_EQ (state.regeneratingLabel(), juce::String());
    EXPECT_FALSE (state.clearRepaired());

    state.setRepaired (0, 4, {}, {});
    EXPECT_EQ (state.repairedLabel(), "REPAIRED BARS 1-4");
    EXPECT_EQ (state.rulerRepairedText(), "REPAIRED 1-4");

    // A phase other than zero is set by hand so that the reset made by setRegenerating can be
    // seen.
    state.pulsePhase = 1.0f;
    // An end that is not after the start becomes start + 1, so 8 to 8 reads as bar 9 alone.
    state.setRegenerating (8, 8, juce::StringArray ("Bass"), true);
    EXPECT_EQ (state.regeneratingLabel(), "REGENERATING BARS 9-9 [Bass]...");
    EXPECT_EQ (state.rulerRegeneratingText(), "REGEN 9-9");
    EXPECT_FALSE (state.repaired);
    EXPECT_EQ (state.repairedLabel(), juce::String());
    EXPECT_EQ (state.pulsePhase, 0.0f);

    // Switching off ignores the bars passed with it.
    state.setRegenerating (0, 0, {}, false);
    EXPECT_EQ (state.regeneratingLabel(), juce::String());
    EXPECT_EQ (state.regeneratingStartBar, 8); // the bars stay

    state.setRegenerating (-3, 2, juce::StringArray ("Drums", "Bass"), true);
    // The start is raised to 0 and the end to one bar after it, which gives "1-1".
    state.setRepaired (-1, -5, juce::StringArray ("Drums", "Bass"), {});
    EXPECT_FALSE (state.regenerating);
    EXPECT_EQ (state.repairedLabel(), "REPAIRED BARS 1-1 [Drums, Bass]");

    // A text passed in replaces the generated label, with the white space around it removed.
    state.setRepaired (2, 6, {}, "  REPAIRED BARS 3-6 (tighter groove) \n");
    EXPECT_EQ (state.repairedLabel(), "REPAIRED BARS 3-6 (tighter groove)");

    // The result tells whether there was an overlay to clear, so a second call returns false.
    EXPECT_TRUE (state.clearRepaired());
    EXPECT_FALSE (state.clearRepaired());

    state.setRepaired (0, 4, {}, {});
    // Empty change marks leave the repaired overlay alone; marks with content take its place.
    state.setChangeMarks ({}, {}, {});
    EXPECT_TRUE (state.repaired);
    state.setChangeMarks ({ "tighter" }, { { 1, 4 } }, { "Bass" });
    EXPECT_FALSE (state.repaired);
}
} // namespace
