#include "ui/arrangement/TimelineComponent.h"

#include "engine/EngineTestSupport.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingListener : TimelineComponent::Listener
{
    void timelineSeekRequested (double seconds) override { seeks.push_back (seconds); }
    void loopRangeChanged (double start, double end) override { loops.emplace_back (start, end); }

    std::vector<double> seeks;
    std::vector<std::pair<double, double>> loops;
};

/** The ruler on the desktop at 600 by 80, so 10 px a second over its first 60 s; the pointer
    and the modifiers a user would hold go in through the display. */
class TimelineComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        timeline.setSize (600, 80);
        timeline.addListener (&listener);
        testsupport::UserInput::showOnDesktop (timeline);
    }

    void TearDown() override
    {
        if (buttonHeld)
            testsupport::UserInput::releaseButton (timeline, { 0, 40 });
    }

    /** Moves the pointer to the time; `down` presses the button there (or drags with it held),
        and a move without it lets go of a held one. */
    void pointer (double seconds, bool down, juce::ModifierKeys held = {})
    {
        using testsupport::UserInput;
        const juce::Point<int> at { juce::roundToInt (timeline.secondsToX (seconds)), 40 };

        if (down && ! buttonHeld)
            UserInput::pressButton (timeline, at, held);
        else if (! down && buttonHeld)
            UserInput::releaseButton (timeline, at);
        else
            UserInput::moveTo (timeline, at);

        buttonHeld = down;
    }

    /** Presses at one time, drags through a few steps to another and lets go. */
    void drag (double from, double to, juce::ModifierKeys held = juce::ModifierKeys::shiftModifier)
    {
        pointer (from, false, held);
        pointer (from, true, held);

        for (int i = 1; i <= 4; ++i)
            pointer (from + (to - from) * i / 4.0, true, held);

        pointer (to, false, held);
        testsupport::pumpMessages (20);
    }

    void click (double at, juce::ModifierKeys held = {})
    {
        pointer (at, false, held);
        pointer (at, true, held);
        pointer (at, false, held);
    }

    void doubleClick (double at)
    {
        testsupport::UserInput::doubleClick (timeline, { juce::roundToInt (timeline.secondsToX (at)), 40 });
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    TimelineComponent timeline { appState, engine };
    RecordingListener listener;
    bool buttonHeld = false;
};
} // namespace

TEST_F (TimelineComponentTest, AShiftDragDrawsALoopThatIsAnnouncedOnlyWhenLongEnough)
{
    drag (10.0, 10.4);
    EXPECT_FALSE (timeline.hasLoopRange());
    ASSERT_EQ (listener.loops.size(), 1u);
    EXPECT_EQ (listener.loops.back(), std::make_pair (-1.0, -1.0));

    drag (10.0, 10.5);
    ASSERT_EQ (listener.loops.size(), 2u);
    EXPECT_DOUBLE_EQ (listener.loops.back().first, 10.0);
    EXPECT_DOUBLE_EQ (listener.loops.back().second, 10.5);
    EXPECT_TRUE (timeline.hasLoopRange());
    // Only setLoopRange hands a drawn loop to the engine.
    EXPECT_LT (engine.getLoopStart(), 0.0);

    // Leftwards the pointer gives the start; a press with no movement leaves no loop.
    drag (30.0, 20.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 20.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 30.0);
    timeline.clearLoopRange();
    listener.loops.clear();
    click (40.0, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (timeline.hasLoopRange());
    EXPECT_EQ (listener.loops, (std::vector<std::pair<double, double>> { { -1.0, -1.0 } }));
    EXPECT_TRUE (listener.seeks.empty());
    EXPECT_EQ (timeline.getDragMode(), TimelineComponent::noDrag);
}

TEST_F (TimelineComponentTest, LoopHandlesMoveButStayApart)
{
    const auto shift = juce::ModifierKeys::shiftModifier;
    timeline.setLoopRange (20.0, 30.0);

    // While held, a handle stops a tenth of a second short of the other one.
    pointer (20.0, false, shift);
    pointer (20.0, true, shift);
    pointer (35.0, true, shift);
    EXPECT_EQ (timeline.getDragMode(), TimelineComponent::movingLoopStart);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 30.0 - 0.1);
    pointer (25.0, true, shift);
    pointer (25.0, false, shift);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 25.0);
    EXPECT_EQ (listener.loops.back(), std::make_pair (25.0, 30.0));

    pointer (30.0, true, shift);
    pointer (5.0, true, shift);
    EXPECT_EQ (timeline.getDragMode(), TimelineComponent::movingLoopEnd);
    EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 25.0 + 0.1);
    // Let go that short: cleared.
    pointer (5.0, false, shift);
    EXPECT_FALSE (timeline.hasLoopRange());
    EXPECT_EQ (listener.loops.back(), std::make_pair (-1.0, -1.0));

    // Both handles within reach: the start one is taken.
    timeline.setLoopRange (20.0, 20.6);
    drag (20.3, 19.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 19.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 20.6);
}

TEST_F (TimelineComponentTest, ClicksSeekDragsScrubAndADoubleClickClearsTheLoop)
{
    click (12.0);
    ASSERT_EQ (listener.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ (listener.seeks[0], 12.0);
    EXPECT_DOUBLE_EQ (timeline.getPosition(), 12.0);

    drag (12.0, 16.0, {});
    EXPECT_DOUBLE_EQ (listener.seeks.back(), 16.0);
    EXPECT_GT (listener.seeks.size(), 3u);
    EXPECT_FALSE (timeline.hasLoopRange());

    // The double click clears wherever it lands; without a loop it seeks.
    timeline.setLoopRange (20.0, 30.0);
    listener.seeks.clear();
    doubleClick (50.0);
    EXPECT_FALSE (timeline.hasLoopRange());
    EXPECT_EQ (engine.getLoopStart(), -1.0);
    EXPECT_EQ (listener.seeks.size(), 1u);

    doubleClick (45.0);
    EXPECT_DOUBLE_EQ (listener.seeks.back(), 45.0);

    // Past the right edge the pointer stops at the end of the ruler.
    drag (50.0, 70.0, {});
    EXPECT_DOUBLE_EQ (listener.seeks.back(), 60.0);
}

TEST_F (TimelineComponentTest, KeepsEveryLoopTheWorkspaceSetsAndRefusesBackwardsOnes)
{
    timeline.setLoopRange (2.0, 6.0);
    EXPECT_DOUBLE_EQ (engine.getLoopStart(), 2.0);
    EXPECT_DOUBLE_EQ (engine.getLoopEnd(), 6.0);

    // Past the ruler's 60 s: kept, and the ruler stretches to show it.
    timeline.setLoopRange (70.0, 95.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 70.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 95.0);
    EXPECT_DOUBLE_EQ (engine.getLoopEnd(), 95.0);
    EXPECT_DOUBLE_EQ (timeline.getLengthSeconds(), 95.0);
    EXPECT_EQ (listener.loops, (std::vector<std::pair<double, double>> { { 2.0, 6.0 }, { 70.0, 95.0 } }));

    const std::pair<double, double> refused[] = { { 5.0, 3.0 }, { -1.0, 4.0 }, { 4.0, 4.0 },
                                                  { 1.0, std::numeric_limits<double>::infinity() },
                                                  { std::nan (""), 4.0 } };

    for (const auto& [start, end] : refused)
    {
        SCOPED_TRACE (juce::String (start) + " " + juce::String (end));
        timeline.setLoopRange (start, end);
        EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 70.0);
        EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 95.0);
        EXPECT_EQ (listener.loops.size(), 2u);
    }

    // Clearing tells the listeners even when no loop is left.
    timeline.clearLoopRange();
    timeline.clearLoopRange();
    EXPECT_EQ (listener.loops.size(), 4u);
    EXPECT_EQ (engine.getLoopEnd(), -1.0);
}

TEST_F (TimelineComponentTest, TempoIsClampedAndFallsBackToTheEngine)
{
    EXPECT_EQ (timeline.getBpm(), appState.getBpm());

    for (const auto& [given, stored] : { std::pair<int, int> { 10, 30 }, { 999, 300 }, { 128, 128 } })
    {
        SCOPED_TRACE (given);
        timeline.setBpm (given);
        EXPECT_EQ (timeline.getBpm(), stored);
        EXPECT_DOUBLE_EQ (timeline.getEffectiveBpm(), stored);
    }
}

TEST_F (TimelineComponentTest, SecondsLabelsStepBySongLength)
{
    const auto labels = [] (double length)
    {
        juce::StringArray texts;

        for (const auto t : TimelineComponent::secondsLabelTimes (length))
            texts.add (TimelineComponent::formatSecondsLabel (t));

        return texts;
    };

    const auto longSong = labels (130.0);
    ASSERT_EQ (longSong.size(), 14);
    EXPECT_EQ (longSong[0], "0:00");
    EXPECT_EQ (longSong[1], "0:10");
    EXPECT_EQ (longSong[13], "2:10");

    const auto twoMinutes = labels (120.0);
    ASSERT_EQ (twoMinutes.size(), 25);
    EXPECT_EQ (twoMinutes[1], "0:05");
    EXPECT_EQ (twoMinutes[24], "2:00");

    EXPECT_EQ (labels (0.0), juce::StringArray ("0:00"));
    EXPECT_TRUE (labels (-1.0).isEmpty());

    // The ruler at a 130 s song with a loop, as it paints.
    timeline.setLoopRange (40.0, 130.0);
    timeline.setLoopRange (40.0, 60.0);
    testsupport::writeSnapshot (timeline, "TimelineComponent_600x80_130s_loop");
}

TEST_F (TimelineComponentTest, FollowsTheEngineOnlyOncePlaybackStarts)
{
    engine.prepareToPlay (512, 44100.0);
    engine.setMidiFile (enginetest::makeHeldNote (130.0));
    testsupport::pumpMessages (100);
    EXPECT_DOUBLE_EQ (timeline.getLengthSeconds(), 60.0);

    // A seek reaches the playhead through the engine's notice.
    engine.setPosition (12.0, true);
    EXPECT_TRUE (testsupport::runUntil ([&] { return timeline.getPosition() == 12.0; }, 2000));

    engine.play();
    EXPECT_TRUE (testsupport::runUntil ([&] { return timeline.getLengthSeconds() > 120.0; }, 3000))
        << timeline.getLengthSeconds();
    EXPECT_NEAR (timeline.getLengthSeconds(), engine.getTotalLength(), 1.0e-9);

    // While it plays the ruler spans the content, and a loop past the content's end is still kept.
    timeline.setLoopRange (135.0, 150.0);
    testsupport::pumpMessages (100);
    EXPECT_DOUBLE_EQ (timeline.getLoopStart(), 135.0);
    EXPECT_DOUBLE_EQ (timeline.getLoopEnd(), 150.0);
    EXPECT_DOUBLE_EQ (engine.getLoopEnd(), 150.0);
    engine.stop();
}

TEST (TimelineComponentEdges, AZeroWidthRulerMapsEverythingToTheStart)
{
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    auto timeline = std::make_unique<TimelineComponent> (appState, engine);
    EXPECT_EQ (timeline->xToSeconds (300.0), 0.0);
    EXPECT_EQ (timeline->secondsToX (30.0), 0.0);

    // A playhead notice posted just before the ruler goes is dropped.
    engine.setPosition (0.0, true);
    timeline.reset();
    testsupport::pumpMessages (50);
    SUCCEED();
}
