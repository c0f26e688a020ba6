/*
 * Drives the bar strip through the view's mouse handlers and reads the outcome from both the view
 * and the engine. The fixture pins the tempo to 120 and the zoom to 1, so a second is 100 px and
 * the expected bars, beats and seconds can be worked out by hand. A gesture is a press, optional
 * drags and a release, with the point of the press handed on to the later events. The upper band
 * selects bars and sets the loop, and the lower one moves the playhead.
 */
#include "ArrangementViewTestSupport.h"
#include "ui/PostedMessages.h"

using namespace arrviewtest;

namespace
{
class ArrangementViewStripTest : public ViewFixture
{
protected:
    ArrangementViewStripTest()
    {
        attach();
        view->setBpm (120);
        view->setZoom (1.0f);
    }

    // Both bands are measured from the strip's top at y 36. At y 42 a press selects bars, and at y
    // 62 it may grab the playhead. The 10 px that barX adds keep a press clear of the line between
    // two bars.
    static constexpr float barBandY = 36.0f + 6.0f, playheadBandY = 36.0f + 26.0f;
    const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;

    /** The x of a bar at 120 BPM and zoom 1: two seconds, 200 px a bar, after the 248 px column. */
    static float barX (double bar) { return (float) (248.0 + bar * 200.0 + 10.0); }

    // Unit tests of the bar strip's own mouse handling: the view's handlers are called directly.
    void press (juce::Point<float> p, int clicks = 1) { view->mouseDown (at (p, left, p, clicks)); }
    void dragTo (juce::Point<float> p, juce::Point<float> from) { view->mouseDrag (at (p, left, from)); }
    // No modifiers are passed, since the button is no longer held when it is released.
    void release (juce::Point<float> p, juce::Point<float> from) { view->mouseUp (at (p, {}, from)); }
};
} // namespace

TEST_F (ArrangementViewStripTest, StripPositionsBecomeBarsAndSnappedBeats)
{
    // The bar is rounded down while the beat goes to the nearest step. 250 px is 2.5 s or 5 beats,
    // which division 4 (one beat) keeps and division 1 (a whole bar) pulls to 4. Division 0 does
    // not snap, so 230 px stays at 4.6. 399 px is 7.98 beats and snaps to 8 although the bar is
    // still 1. Left of the lanes both values are 0.
    const struct
    {
        float x;
        int snapDivision;
        int bar;
        double beat;
    } cases[] = { { 248.0f + 250.0f, 4, 1, 5.0 },  { 248.0f + 250.0f, 1, 1, 4.0 }, { 248.0f + 250.0f, 0, 1, 5.0 },
                  { 248.0f + 230.0f, 0, 1, 4.6 },  { 248.0f + 230.0f, 4, 1, 5.0 }, { 100.0f, 4, 0, 0.0 },
                  { 248.0f + 399.0f, 16, 1, 8.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + " snap " + juce::String (c.snapDivision));
        view->setSnapDivision (c.snapDivision);
        EXPECT_EQ (view->barAtX (c.x), c.bar);
        EXPECT_NEAR (view->xToSnappedBeat (c.x), c.beat, 1.0e-9);
    }
}

TEST_F (ArrangementViewStripTest, DraggingBarsBackwardsSelectsTheRangeAndLoopsTheEngineOverIt)
{
    const juce::Point<float> from { barX (5), barBandY }, to { barX (2), barBandY };
    press (from);
    EXPECT_TRUE (view->isSelectingBars());
    EXPECT_EQ (view->getBarRangeLabel().getText(), "Bars 6-6");

    dragTo (to, from);
    release (to, from);

    EXPECT_FALSE (view->isSelectingBars());
    EXPECT_EQ (view->getBarRangeLabel().getText(), "Bars 3-6");
    // Bars count from 0 here and from 1 in the label, and the end bar is exclusive. Bars 3-6 are
    // therefore 2 to 6, which at two seconds a bar is 4 s to 12 s.
    EXPECT_EQ (view->getLoopRegion().startBar, 2);
    EXPECT_EQ (view->getLoopRegion().endBar, 6);
    EXPECT_TRUE (view->getLoopRegion().set);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 12.0);
    EXPECT_FALSE (engine.getTransport().isLoopEnabled()) << "selecting bars does not switch looping on";

    // A double-click puts back the range from before its first click and moves the playhead.
    const juce::Point<float> other { barX (4), barBandY };
    // The first click alone would select bar 5, so the range has to be put back by the
    // double-click. The pointer is at 8.1 s, and the playhead lands on the bar's start at 8 s.
    press (other);
    release (other, other);
    press (other, 2);
    view->mouseDoubleClick (at (other, left, other, 2));
    EXPECT_EQ (view->getBarRangeLabel().getText(), "Bars 3-6");
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ (view->getPlayheadSeconds(), 8.0);
}

TEST_F (ArrangementViewStripTest, ThePlayheadIsGrabbedWithinTwelvePixels)
{
    // Put the playhead at 10 s: x = 248 + 1000.
    view->seekToX (248.0f + 1000.0f);
    ASSERT_DOUBLE_EQ (view->getPlayheadSeconds(), 10.0);

    // The limit is inclusive on both sides. Twelve pixels are 0.12 s, less than half of the 0.5 s
    // snap step, so a grab without a drag returns to 10 s.
    const struct
    {
        float distance;
        bool grabbed;
    } cases[] = { { 12.0f, true }, { -12.0f, true }, { 13.0f, false }, { -13.0f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        const juce::Point<float> p { 1248.0f + c.distance, playheadBandY };
        press (p);
        EXPECT_EQ (view->isScrubbing(), c.grabbed);
        release (p, p);
        EXPECT_FALSE (view->isScrubbing());
        EXPECT_DOUBLE_EQ (view->getPlayheadSeconds(), 10.0) << "a press alone snaps back onto 10 s or does nothing";
    }

    // Dragging the grabbed playhead seeks the engine and every lane, on the snap grid.
    const juce::Point<float> from { 1250.0f, playheadBandY }, to { 248.0f + 512.0f, playheadBandY };
    // The press is 2 px from the playhead and so grabs it. The drag ends at 5.12 s, which snaps to
    // 5 s.
    press (from);
    dragTo (to, from);
    release (to, from);
    EXPECT_DOUBLE_EQ (view->getPlayheadSeconds(), 5.0);
    EXPECT_DOUBLE_EQ (engine.getPlayback().getCurrentPosition(), 5.0);
    EXPECT_FALSE (view->getLoopRegion().set) << "the lower band never selects bars";
}

TEST_F (ArrangementViewStripTest, PressesOutsideTheStripOrLeftOfTheLanesDoNothing)
{
    // The first and third points are left of the 248 px where the lanes begin, and the second is
    // above the strip's top at 36.
    const juce::Point<float> points[] = { { 100.0f, barBandY }, { barX (3), 20.0f }, { 100.0f, playheadBandY } };

    for (const auto& p : points)
    {
        SCOPED_TRACE (p.toString());
        press (p);
        release (p, p);
        EXPECT_FALSE (view->getLoopRegion().set);
        // Still -1, so the press has not given the engine a loop either.
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), -1.0);
    }

    // Shift turns the playhead band into bar selection too.
    const juce::Point<float> shifted { barX (1), playheadBandY };
    // A unit test of the strip's Shift press, as above.
    view->mouseDown (at (shifted, left.withFlags (juce::ModifierKeys::shiftModifier), shifted));
    view->mouseUp (at (shifted, {}, shifted));
    EXPECT_EQ (view->getBarRangeLabel().getText(), "Bars 2-2");
}

TEST_F (ArrangementViewStripTest, CtrlWheelZoomsAndTheWheelOverTheTrackListScrollsBothColumns)
{
    juce::MouseWheelDetails up {};
    up.deltaY = 0.5f;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    for (int i = 0; i < 3; ++i)
        view->mouseWheelMove (at ({ barX (1), 300.0f }, ctrl, { barX (1), 300.0f }), up);

    // Each wheel event multiplies the zoom by 1.15, here from the fixture's zoom of 1.
    EXPECT_NEAR (view->getZoom(), 1.15 * 1.15 * 1.15, 1.0e-4);

    // Twelve expanded tracks are far taller than the view.
    for (int i = 0; i < 8; ++i)
        project.getTracks().addMidiTrack ("Extra " + juce::String (i), "default_sine", false);

    testsupport::runMessagesPostedSoFar();
    view->getTrackList().setAllExpanded (true);
    // The rows must overflow the viewport, or there would be nothing to scroll and the positions
    // below would stay at 0.
    ASSERT_GT (view->getLanesCanvas().getHeight(), view->getLanesViewport().getViewHeight());

    juce::MouseWheelDetails tiny {};
    tiny.deltaY = -0.001f;
    const juce::Point<float> overList { 100.0f, 300.0f };
    view->mouseWheelMove (at (overList, {}, overList), tiny);
    EXPECT_EQ (view->getLanesViewport().getViewPositionY(), 1) << "a tiny movement still scrolls by 1 px";

    juce::MouseWheelDetails down {};
    down.deltaY = -0.5f;
    view->mouseWheelMove (at (overList, {}, overList), down);
    // The 1 px from the tiny movement plus 112 px for this one.
    EXPECT_EQ (view->getLanesViewport().getViewPositionY(), 113);
    EXPECT_EQ (view->getTrackList().getViewport().getViewPositionY(), 113);
}
