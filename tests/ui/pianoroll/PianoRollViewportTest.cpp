/*
 * Checks how the roll maps time and keys to the screen: grid steps, bar positions, timeline
 * length, scrolling, zooming and fitting. The tests change the fixture's roll through its setters,
 * wheel events or engine playback, then read the result back from its getters. At zoom 1 a second
 * is 100 px wide and 1028 px show notes, and many expected numbers follow from that scale. News
 * from playback arrives through the message loop, so the tests that wait for it pump messages
 * first.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"
#include "ui/PostedMessages.h"

#include "engine/EngineTestSupport.h"

using rolltest::RollTest;

namespace
{
// The three flags are reversed, smooth and inertial, all off, so the deltas stand for an ordinary
// wheel.
juce::MouseWheelDetails wheel (float deltaX, float deltaY) { return { deltaX, deltaY, false, false, false }; }

/** Stands for the arrangement around an embedded lane. */
struct WheelCatcher : juce::Component
{
    // Counts the wheel moves the child roll hands on. The override does not pass them further up.
    int wheels = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
};
} // namespace

TEST_F (RollTest, GridFollowsTheBeatWidth)
{
    // A beat is 100 px x zoom x 60 / bpm wide, so 300 BPM at zoom 10 gives 1000 x 0.2 = 200 px.
    // The 50 px and 49.5 px rows sit on either side of the change from whole beats to halves: 50
    // itself already gets the finer grid.
    const struct
    {
        int bpm;
        float zoom;
        int division;
        const char* label;
    } cases[] = {
        { 120, 1.0f, 2, "Grid: 1/8" },   // a beat is 50 px
        { 120, 1.8f, 4, "Grid: 1/16" },  // 90 px
        { 120, 0.99f, 1, "Grid: 1/4" },  // 49.5 px
        { 60, 0.45f, 1, "Grid: 1/4" },   // 45 px
        { 300, 10.0f, 4, "Grid: 1/16" }, // 200 px
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " " + juce::String (c.zoom));
        roll.setBpm (c.bpm);
        roll.setHorizontalZoom (c.zoom);
        EXPECT_EQ (roll.getGridDivision(), c.division);
        EXPECT_EQ (roll.getGridLabel(), c.label);
        EXPECT_DOUBLE_EQ (roll.getGridStepBeats(), 1.0 / c.division);
    }

    // The zoom picks the step, then the beat is rounded to it. At zoom 1 the step is 0.5, so 1.3 /
    // 0.5 = 2.6 rounds to 3 steps, which is 1.5. Exact halves go away from zero: 1.5 becomes 2 and
    // -0.5 becomes -1.
    const struct
    {
        float zoom;
        double beat, snapped;
    } snaps[] = { { 1.8f, 1.3, 1.25 }, { 0.5f, 1.3, 1.0 }, { 0.5f, 1.5, 2.0 }, { 0.5f, -0.5, -1.0 }, { 1.0f, 1.3, 1.5 } };

    // The table above ends at 300 BPM, where zoom 1.8 makes a beat only 36 px wide and 1.3 would
    // snap to 1.0, not 1.25.
    roll.setBpm (120);

    for (const auto& s : snaps)
    {
        roll.setHorizontalZoom (s.zoom);
        EXPECT_DOUBLE_EQ (roll.snapBeatToGrid (s.beat), s.snapped) << s.zoom << " " << s.beat;
    }
}

TEST_F (RollTest, PositionsReadAsBarsBeatsAndTicks)
{
    // Bars and beats count from 1 and ticks from 0, with four beats to a bar and 480 ticks to a
    // beat. At 120 BPM 1.999 s is 3.998 beats, and 0.998 x 480 = 479.04 reads as 479. A time
    // before zero reads as the start.
    const struct
    {
        int bpm;
        double seconds;
        const char* text;
    } cases[] = {
        { 120, 0.0, "1.1.000" }, { 120, 0.75, "1.2.240" }, { 120, 2.0, "2.1.000" },
        { 120, -3.0, "1.1.000" }, { 60, 5.5, "2.2.240" }, { 120, 1.999, "1.4.479" },
    };

    for (const auto& c : cases)
    {
        roll.setBpm (c.bpm);
        EXPECT_EQ (roll.formatBarsBeatsTicks (c.seconds), c.text) << c.bpm << " " << c.seconds;
    }
}

TEST_F (RollTest, TheTimelineCoversSixteenBarsTheContentAndThePlayhead)
{
    roll.setHorizontalZoom (4.0f); // about 2.6 s visible, less than four bars
    EXPECT_DOUBLE_EQ (roll.getTimelineSeconds(), 32.0); // 16 bars at 120 BPM

    addNote (60, 76.0, 4.0); // ends at 40 s
    EXPECT_DOUBLE_EQ (roll.getContentEndSeconds(), 40.0);
    EXPECT_DOUBLE_EQ (roll.getTimelineSeconds(), 56.0); // content + 8 bars

    // A loop that ends after the content takes its place in the sum: 60 s plus 8 bars of 2 s is 76
    // s.
    roll.setLoopRange (50.0, 60.0);
    EXPECT_DOUBLE_EQ (roll.getTimelineSeconds(), 76.0);
    roll.clearLoopRange();

    engine.getPlayback().setMidiRecordMode (true); // lets the playhead run past the content
    engine.getPlayback().setPosition (100.0, false);
    ASSERT_DOUBLE_EQ (roll.getPlayheadSeconds(), 100.0);
    EXPECT_DOUBLE_EQ (roll.getTimelineSeconds(), 108.0); // playhead + 4 bars
    // The furthest scroll puts the timeline's end at the right edge. Zoom 4 shows 1028 / 400 =
    // 2.57 s, which leaves 105.43 s.
    EXPECT_DOUBLE_EQ (roll.getMaxScrollSeconds(), 108.0 - 1028.0 / 400.0);
    engine.getPlayback().setMidiRecordMode (false);
}

TEST_F (RollTest, CentreKeyKeepsAtLeastHalfARowEachSide)
{
    // 534 px of rows: 22 rows each side of the centre.
    EXPECT_EQ (roll.clampCentreKey (21), 43);
    // The keys run from 21 to 108, so a margin of 22 rows gives the limits 21 + 22 = 43 and 108 -
    // 22 = 86.
    EXPECT_EQ (roll.clampCentreKey (108), 86);
    EXPECT_EQ (roll.clampCentreKey (70), 70);

    // Half of this area holds no whole row, yet a margin of one key remains, so the limits are 22
    // and 107.
    roll.setSize (1100, 76); // a 10 px note area, less than two rows
    EXPECT_EQ (roll.clampCentreKey (21), 22);
    EXPECT_EQ (roll.clampCentreKey (200), 107);
    EXPECT_EQ (roll.clampCentreKey (60), 60);
}

TEST_F (RollTest, EmbeddedLaneFitsItsKeyRangeAndRowHeight)
{
    roll.setSize (800, 300);
    roll.setEmbedded();
    EXPECT_FALSE (roll.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (roll.getKeyboardWidth(), 0);
    EXPECT_EQ (roll.getNoteArea(), juce::Rectangle<int> (0, 0, 800, 300));

    // The ends may come in either order. The centre stays at 60 although the middle of 35 to 81 is
    // 58.
    roll.setKeyRange (81, 35); // drum tracks
    EXPECT_EQ (roll.getFittedKeyLow(), 35);
    EXPECT_EQ (roll.getFittedKeyHigh(), 81);
    EXPECT_EQ (roll.getRowHeightScale(), 1.0f);
    EXPECT_EQ (roll.getCentreKey(), 60);

    roll.setKeyRange (60, 62); // raised to twelve keys
    EXPECT_EQ (roll.getFittedKeyHigh(), 71);

    // A narrow set of notes gets tall rows, but never above 1.5; a wide one never below 0.7.
    addNote (60, 0.0, 1.0);
    addNote (64, 1.0, 1.0);
    roll.fitKeyRangeToNotes();
    EXPECT_EQ (roll.getRowHeightScale(), 1.5f);
    EXPECT_EQ (roll.getFittedKeyLow(), 58);
    EXPECT_EQ (roll.getFittedKeyHigh(), 71);

    // With the lowest and highest keys in use, the fitted range is the whole keyboard and has no
    // margin beyond it.
    addNote (21, 2.0, 1.0);
    addNote (108, 3.0, 1.0);
    roll.fitKeyRangeToNotes();
    EXPECT_EQ (roll.getRowHeightScale(), 0.7f);
    EXPECT_EQ (roll.getFittedKeyLow(), 21);
    EXPECT_EQ (roll.getFittedKeyHigh(), 108);
}

TEST_F (RollTest, EmbeddedWheelOnlyAsksForZoomAndPassesUpAtTheRangeLimit)
{
    WheelCatcher lane;
    lane.setSize (800, 300);
    roll.setEmbedded();
    // A JUCE parent does not own its children, so the fixture's roll outlives this local lane.
    lane.addAndMakeVisible (roll);
    roll.setBounds (0, 0, 800, 300);
    roll.setKeyRange (60, 71); // twelve keys fill the lane

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    roll.setHorizontalZoom (1.0f);
    // Half a wheel unit asks for a factor of 1.15. The request goes out as a callback and the
    // roll's own zoom stays put until its host changes it.
    roll.mouseWheelMove (event ({ 100.0f, 100.0f }, ctrl), wheel (0.0f, 0.5f));
    EXPECT_EQ (roll.getHorizontalZoom(), 1.0f);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "zoom 1.150");

    const int centre = roll.getCentreKey();
    roll.mouseWheelMove (event ({ 100.0f, 100.0f }, {}), wheel (0.0f, 0.5f));
    EXPECT_EQ (roll.getCentreKey(), centre);
    EXPECT_EQ (lane.wheels, 1);

    // With more keys than fit, the same wheel scrolls the lane's rows instead.
    roll.setKeyRange (21, 108);
    const int before = roll.getCentreKey();
    roll.mouseWheelMove (event ({ 100.0f, 100.0f }, {}), wheel (0.0f, 0.5f));
    EXPECT_EQ (roll.getCentreKey(), before + 3);
    EXPECT_EQ (lane.wheels, 1);
}

TEST_F (RollTest, FullEditorWheelZoomsScrollsAndScalesRows)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    roll.mouseWheelMove (event ({ 500.0f, 300.0f }, ctrl), wheel (0.0f, 0.5f));
    EXPECT_FLOAT_EQ (roll.getHorizontalZoom(), 1.15f);
    EXPECT_TRUE (recorder.calls.isEmpty());

    roll.mouseWheelMove (event ({ 500.0f, 40.0f }, {}), wheel (0.0f, -1.0f)); // over the ruler: sideways
    // A full wheel unit moves the view 250 px, which at 115 px per second is 2.5 / 1.15 s. The
    // zoom before it must have left the view at zero for this to hold.
    EXPECT_NEAR (roll.getScrollSeconds(), 2.5 / 1.15, 1e-6);

    roll.mouseWheelMove (event ({ 500.0f, 300.0f }, {}), wheel (0.0f, 0.5f)); // four rows up
    EXPECT_EQ (roll.getCentreKey(), 64);

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    roll.mouseWheelMove (event ({ 500.0f, 300.0f }, shift), wheel (0.0f, 0.5f));
    EXPECT_FLOAT_EQ (roll.getRowHeightScale(), 1.15f);
}

TEST_F (RollTest, FollowStopsWhenTheUserScrollsDuringPlaybackAndStopReturnsToZero)
{
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (60.0));
    engine.getPlayback().play();
    ASSERT_TRUE (testsupport::runUntil ([this] { return engine.getTransport().getState() == hxv::TransportState::playing; }));
    // The wait below compares with exactly 30.0, so it relies on the position standing still while
    // the transport is in its playing state.
    engine.getPlayback().setPosition (30.0, false);
    // The playhead moves first; the view follows it a moment later.
    EXPECT_TRUE (testsupport::runUntil ([this] { return roll.getPlayheadSeconds() == 30.0 && roll.getScrollSeconds() > 20.0; }))
        << roll.getPlayheadSeconds() << " " << roll.getScrollSeconds();

    // The synchronous notification runs the roll's scroll handling inside this call, so the next
    // lines need no message pumping.
    roll.getHorizontalScrollBar().setCurrentRangeStart (0.0, juce::sendNotificationSync);
    EXPECT_FALSE (roll.isFollowingPlayhead());
    EXPECT_DOUBLE_EQ (roll.getScrollSeconds(), 0.0);

    roll.setFollowPlayhead (true);
    // Following resumes at once, with the playhead 15 % in from the left: 10.28 s are visible, so
    // the view starts at 30 - 1.542 = 28.458 s.
    EXPECT_NEAR (roll.getScrollSeconds(), 30.0 - 0.15 * 10.28, 1e-9);

    engine.getPlayback().stop();
    EXPECT_TRUE (testsupport::runUntil ([this]
                                        { return roll.getPlayheadSeconds() == 0.0 && roll.getScrollSeconds() == 0.0; }));
}

TEST_F (RollTest, FitsAndZoomsToWhatItIsAsked)
{
    addNote (48, 0.0, 4.0);
    addNote (72, 12.0, 4.0); // ends at 8 s
    roll.fitToContent();
    // The content ends at 8 s and a bar adds 2 s, so 10 s share 1028 px. The centre key is midway
    // between 48 and 72.
    EXPECT_FLOAT_EQ (roll.getHorizontalZoom(), 1028.0f / 10.0f / 100.0f); // content + one bar
    EXPECT_EQ (roll.getCentreKey(), 60);
    EXPECT_EQ (roll.getScrollSeconds(), 0.0);

    // Equal ends show half a beat with 12 % margins.
    roll.setBpm (30);
    roll.zoomToBeatRange (4.0, 4.0);
    // At 30 BPM beat 4 falls at 8 s and half a beat lasts 1 s. The margins make 1.24 s visible and
    // start the view 0.12 s early, at 7.88 s.
    EXPECT_FLOAT_EQ (roll.getHorizontalZoom(), (float) (1028.0 / 1.24 / 100.0));
    EXPECT_NEAR (roll.getScrollSeconds(), 7.88, 1e-9);
}

TEST (PianoRollLifetime, EngineNewsForADeletedRollIsDropped)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (10.0));
    auto roll = std::make_unique<PianoRollComponent> (engine);
    roll->setSize (1100, 600);

    engine.getPlayback().play();
    engine.getPlayback().setPosition (4.0, false);
    roll.reset(); // its posted follow-ups are still queued
    engine.getPlayback().stop();
    // Runs the callbacks queued before and after the deletion. One that still used the roll would
    // touch freed memory here, so getting past this line is the result being tested.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    SUCCEED();
}
