/*
 * Drives an engine through its playback object and reads the outcome back from the transport, the
 * MIDI player and the notices. Each test builds its own engine, so no transport state passes
 * between them. Tests that need a running transport first call prepareHeadless and, except where
 * recording starts without a sequence, load a held note whose argument is the content length in
 * seconds. Time moves on only when a test renders blocks, so elsewhere positions can be compared
 * right after a call.
 */
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using enginetest::makeHeldNote;

TEST (TransportTest, NewEngineIsStoppedAndDoesNothingBeforeADeviceIsPrepared)
{
    hxv::AudioEngine engine;
    EXPECT_EQ (engine.getPlayback().getStatusSummary(), "STOP E:0 L:0.000 0.0s");

    engine.getPlayback().play(); // no device, no rate: nothing happens
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
}

TEST (TransportTest, TempoIsClampedAndResetsThePlaybackRate)
{
    hxv::AudioEngine engine;
    // Zero and negative tempos fall back to 120 instead of the lower limit, while positive ones
    // are limited to 30 to 300. The playback tempo is set to 200 before each case so that the rate
    // is not already 1.0 and the reset by setBpm shows.
    const std::pair<double, double> bpmCases[] = { { 0.0, 120.0 }, { -5.0, 120.0 }, { 10.0, 30.0 }, { 500.0, 300.0 }, { 96.0, 96.0 } };
    for (const auto& [input, expected] : bpmCases)
    {
        SCOPED_TRACE (input);
        engine.getPlayback().setPlaybackTempo (200.0);
        engine.getPlayback().setBpm (input);
        EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), expected);
        EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), 1.0);
    }

    engine.getPlayback().setBpm (120.0);
    // The rate is the target over the song's 120 BPM, held to 0.5 to 2: 90 gives 0.75, while 300
    // would give 2.5 and is cut to 2.
    const std::pair<double, double> tempoCases[] = { { 240.0, 2.0 }, { 300.0, 2.0 }, { 60.0, 0.5 }, { 10.0, 0.5 }, { 90.0, 0.75 } };
    for (const auto& [target, rate] : tempoCases)
    {
        SCOPED_TRACE (target);
        engine.getPlayback().setPlaybackTempo (target);
        EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), rate);
        EXPECT_DOUBLE_EQ (engine.getMidiPlayer().getPlaybackRate(), rate);
    }
}

TEST (TransportTest, PlayChoosesWhereToStart)
{
    struct Case
    {
        const char* name;
        double position;
        bool loop;
        double expectedStart;
    };
    // The content is 10 s long and the loop runs from 4 to 8 s. The pairs bracket the end margins:
    // 0.03 s before the content end restarts but 0.10 s does not, and 0.005 s before the loop end
    // jumps but 0.015 s does not.
    const Case cases[] = {
        { "near the end restarts from 0", 9.97, false, 0.0 },
        { "well before the end plays on", 9.90, false, 9.90 },
        { "at the loop end jumps to the loop start", 7.995, true, 4.0 },
        { "just inside the loop plays on", 7.985, true, 7.985 },
        { "before the loop jumps to its start", 1.0, true, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);
        engine.getPlayback().setMidiFile (makeHeldNote (10.0));
        engine.getTransport().setLoopRegion (4.0, 8.0);
        engine.getPlayback().setLoopEnabled (c.loop);
        engine.getPlayback().setPosition (c.position, false);

        engine.getPlayback().play();
        EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
        EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), c.expectedStart, 1e-6);
        EXPECT_TRUE (engine.getMidiPlayer().isPlaying());
    }
}

TEST (TransportTest, SeekIsLimitedToTheContentUnlessRecording)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (makeHeldNote (20.0));

    engine.getPlayback().setPosition (50.0, true);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 20.0, 1e-9);
    engine.getPlayback().setPosition (-3.0, true);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 0.0, 1e-9);

    // Record mode lifts the upper limit, so a take can go beyond the 20 s of content.
    engine.getPlayback().setMidiRecordMode (true);
    engine.getPlayback().setPosition (50.0, false);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 50.0, 1e-9);

    // A region whose end lies before its start is not swapped round: both ends become -1, which
    // counts as no loop.
    engine.getTransport().setLoopRegion (8.0, 4.0);
    EXPECT_EQ (engine.getTransport().getLoopStart(), -1.0);
    EXPECT_EQ (engine.getTransport().getLoopEnd(), -1.0);
    EXPECT_FALSE (engine.getTransport().hasValidLoopRegion());
}

TEST (TransportTest, RecordModeWithoutASequenceStartsAFreshOpenEndedOne)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setBpm (100.0);
    engine.getPlayback().play();
    ASSERT_FALSE (engine.getMidiPlayer().isLoaded());

    // The transport was started with nothing loaded, so the new sequence must take over the tempo
    // set earlier and join in without another play().
    engine.getPlayback().setMidiRecordMode (true);

    auto& player = engine.getMidiPlayer();
    ASSERT_TRUE (player.isLoaded());
    EXPECT_NEAR (player.getBpm(), 100.0, 1e-3);
    EXPECT_TRUE (player.isOpenEnded());
    EXPECT_TRUE (player.isPlaying());

    // The position runs past the former end.
    enginetest::renderBlocks (engine, 200, 512);
    // 200 blocks of 512 are 102400 samples, about 2.13 s at 48 kHz.
    EXPECT_GT (engine.getPlayback().getCurrentPosition(), 2.0);
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
}

TEST (TransportTest, StateChangesAreReportedOnlyWhenTheyHappen)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (makeHeldNote (10.0));
    enginetest::RecordingListener listener;
    engine.getNotices().addListener (&listener);

    engine.getPlayback().stop(); // stopped at 0: nothing
    EXPECT_TRUE (listener.states.empty());
    EXPECT_TRUE (listener.moves.empty());

    engine.getPlayback().play();
    engine.getPlayback().pause();
    engine.getPlayback().pause(); // paused already: nothing
    // Play reports 1 then 2 and pause 3 then 4, so the second pause would show up as extra
    // entries.
    EXPECT_EQ (listener.states, (std::vector<int> { 1, 2, 3, 4 }));

    engine.getPlayback().stop();
    EXPECT_EQ (listener.states, (std::vector<int> { 1, 2, 3, 4, 5, 0 }));
    ASSERT_FALSE (listener.moves.empty());
    EXPECT_EQ (listener.moves.back(), 0.0);

    // The listener is a local declared after the engine and so is destroyed first; it has to be
    // unregistered before that.
    engine.getNotices().removeListener (&listener);
}

TEST (TransportTest, AMidiFileThatFailsToLoadLeavesTheSessionAsItWas)
{
    testsupport::TempFolder temp;
    const auto broken = temp.getChildFile ("broken.mid");
    broken.replaceWithText ("MThd but not really");

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (makeHeldNote (6.0));
    ASSERT_TRUE (engine.getInstruments().assignInstrument (0, "analog:moog_sub_bass", {}, {}));
    // A position other than 0 makes an unwanted rewind visible after the failed loads.
    engine.getPlayback().setPosition (2.0, false);
    const auto idBefore = engine.getInstruments().getTrackInstrumentId (0);

    EXPECT_FALSE (engine.getPlayback().loadMidiFile (broken));
    EXPECT_FALSE (engine.getPlayback().loadMidiFile (temp.getChildFile ("missing.mid")));

    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (0), idBefore);
    EXPECT_NEAR (engine.getMidiPlayer().getLengthSeconds(), 6.0, 1e-3);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 2.0, 1e-9);
}
