/*
 * Renders the audio engine without a device, block by block, and checks what comes out: the fade
 * at the end of a song, loop jumps, block sizes beyond the prepared one, mono and four-channel
 * outputs, input meters, allocations and lock waits. Each test prepares its engine first, then
 * loads notes or pads, starts playback and pulls audio through getNextAudioBlock, renderBlocks or
 * renderDeviceBlock. Transport states and finished passes reach the listener later than the audio,
 * so those tests run messages and timers before they check them.
 */
#include "engine/EngineLockHolders.h"
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
// The size the engines are prepared for, about 10.7 ms at 48 kHz; some tests render larger blocks
// on purpose.
constexpr int block = 512;

// Searches backwards from the end, so a quiet gap between two sounds does not count as the end of
// the sound. Returns the index after the last audible sample, or from when nothing at or after it
// is audible. The capture needs two channels, and its full length is returned if the last sample
// still sounds.
int firstSilentSampleAfter (const juce::AudioBuffer<float>& capture, int from)
{
    for (int i = capture.getNumSamples() - 1; i >= from; --i)
        if (std::abs (capture.getSample (0, i)) > 1e-6f || std::abs (capture.getSample (1, i)) > 1e-6f)
            return i + 1;
    return from;
}
} // namespace

TEST (LiveRenderTest, PastTheEndWithoutLoopFadesOutThenStops)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (2.0)); // one bar at 120 BPM
    enginetest::RecordingListener listener;
    engine.getNotices().addListener (&listener);
    engine.getPlayback().play();
    // Drops what play() itself reported, so the list checked below holds only the states that
    // follow the end of the song.
    listener.states.clear();

    juce::AudioBuffer<float> capture (2, 0);
    // 240 blocks are 122880 samples, which leaves about 0.56 s after the end at 96000 for the fade
    // and the silence.
    enginetest::renderBlocks (engine, 240, block, &capture); // about 2.5 s

    const int endSample = (int) (engine.getMidiPlayer().getLengthSeconds() * rate);
    ASSERT_EQ (endSample, 96000);
    EXPECT_GT (enginetest::rms (capture, endSample - 4800, 2400), 1e-3f) << "the note sounds before the end";

    // Silent within the 20 ms fade plus one block of end detection, and silent from then on.
    const int lastSound = firstSilentSampleAfter (capture, endSample - 4800);
    // The limit is 96000 + 512 + 960 + 512 = 97984: a block to notice the end, 20 ms of fade, and
    // the rest of the block in which the fade finishes.
    EXPECT_LE (lastSound, endSample + block + (int) (0.020 * rate) + block);
    EXPECT_LT (enginetest::rms (capture, lastSound, capture.getNumSamples() - lastSound), 1e-6f);
    // Stricter than the check above: the last ten blocks must be exact zeros, not just very quiet.
    EXPECT_EQ (capture.getMagnitude (capture.getNumSamples() - 10 * block, 10 * block), 0.0f);

    ASSERT_TRUE (testsupport::runUntil ([&] { return engine.getTransport().getState() == hxv::TransportState::stopped; }));
    EXPECT_EQ (listener.states, (std::vector<int> { 5, 0 }));
    ASSERT_TRUE (testsupport::runTimersDueWithin (30)); // ticks of the engine's timer, which reports an end
    // Checked after the timer has run, because a report that came late would otherwise be missed.
    // Reaching the end without a loop counts as a stop, not as a finished pass.
    EXPECT_EQ (listener.finished, 0);
    engine.getNotices().removeListener (&listener);
}

TEST (LiveRenderTest, ALoopReportsOneFinishedPassPerWrapAndDeclicksTheJump)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 4.0, 0.8f }, { 1, 67, 2.5, 1.5, 0.8f } }));
    engine.getTransport().setLoopRegion (1.0, 3.0);
    engine.getPlayback().setLoopEnabled (true);
    enginetest::RecordingListener listener;
    engine.getNotices().addListener (&listener);
    // Starting at the loop start makes the first pass as long as the second.
    engine.getPlayback().setPosition (1.0, true);
    engine.getPlayback().play();

    juce::AudioBuffer<float> one (2, block);
    float previousLast = 0.0f;
    for (int pass = 1; pass <= 2; ++pass)
    {
        SCOPED_TRACE (pass);
        bool wrapped = false;
        // 400 blocks are about 4.3 s, more than one pass needs, so a loop that never wraps fails
        // the test instead of hanging it.
        for (int b = 0; b < 400 && ! wrapped; ++b)
        {
            const auto before = engine.getPlayback().getCurrentPosition();
            juce::AudioSourceChannelInfo info (&one, 0, block);
            engine.getNextAudioBlock (info);
            // Playback only moves forward, so a position lower than before the block means that
            // this block wrapped.
            wrapped = engine.getPlayback().getCurrentPosition() < before;
            // After the loop this holds the last sample before the jump, which the next block has
            // to join on to.
            previousLast = one.getSample (0, block - 1);
        }
        ASSERT_TRUE (wrapped);
        // The position sits on the loop start itself with no overshoot, so the new pass begins
        // with the next block.
        EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 1.0, 1e-6);

        // The next block begins where the last one ended and fades over to the loop start.
        juce::AudioSourceChannelInfo info (&one, 0, block);
        engine.getNextAudioBlock (info);
        // A larger step between these two neighbouring samples would be heard as a click.
        EXPECT_NEAR (one.getSample (0, 0), previousLast, 0.02f);

        ASSERT_TRUE (testsupport::runUntil ([&] { return listener.finished == pass; }));
        // Reaching the count is not enough: the timers run on for a moment so that a second report
        // of the same wrap would show up in the next check.
        ASSERT_TRUE (testsupport::runTimersDueWithin (30));
        EXPECT_EQ (listener.finished, pass);
    }

    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
    engine.getNotices().removeListener (&listener);
}

TEST (LiveRenderTest, ABlockLargerThanThePreparedSizeRendersLikeSmallBlocks)
{
    const auto file = enginetest::makeMidiFile ({ { 1, 60, 0.0, 2.0, 0.5f }, { 2, 64, 0.1, 1.5, 0.5f } });

    // Each run gets a fresh engine, so no voice or effect tail carries over, and each engine is
    // prepared for 512 samples whatever size is then rendered.
    const auto renderWith = [&] (int blockSize, int blocks)
    {
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, rate, block);
        engine.getPlayback().setMidiFile (file);
        engine.getPlayback().play();
        juce::AudioBuffer<float> capture (2, 0);
        enginetest::renderBlocks (engine, blocks, blockSize, &capture);
        return capture;
    };

    // Both runs give 32768 samples: 8 * 4096 and 64 * 512. The large block is eight times the
    // prepared size.
    const auto large = renderWith (4096, 8);
    const auto small = renderWith (512, 64);
    ASSERT_EQ (large.getNumSamples(), small.getNumSamples());
    EXPECT_GT (enginetest::rms (large, 0, large.getNumSamples()), 1e-3f);

    // Every part of each large block sounds as the small blocks do, including the parts beyond the
    // prepared size; the limiter's block-bound look-ahead allows small differences.
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < large.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (large.getSample (c, i) - small.getSample (c, i)));
    EXPECT_LT (worst, 0.05f);

    // Compares the level in windows of 512, so a part of a large block that is missing or too
    // quiet shows up at its own place. The level may differ by 2 percent; the added 1e-6 keeps
    // silent windows from needing an exact match.
    for (int at = 0; at + 512 <= large.getNumSamples(); at += 512)
    {
        SCOPED_TRACE (at);
        const auto expected = enginetest::rms (small, at, 512);
        EXPECT_NEAR (enginetest::rms (large, at, 512), expected, 0.02f * expected + 1e-6f);
    }
}

TEST (LiveRenderTest, AMonoDeviceHearsTheMeanOfLeftAndRight)
{
    const auto file = enginetest::makeMidiFile ({ { 1, 60, 0.0, 2.0, 0.7f }, { 2, 72, 0.0, 2.0, 0.7f } });

    hxv::AudioEngine stereo, mono;
    for (auto* engine : { &stereo, &mono })
    {
        enginetest::prepareHeadless (*engine, rate, block);
        engine->getPlayback().setMidiFile (file);
        // Both engines get the same setup, and the send brings its return into the comparison as
        // well.
        engine->getSends().setTrackSend (0, 0, 0.5f);
        // Hard left makes the two channels differ. With equal channels, a mono output that just
        // copied the left one would pass too.
        engine->getSlots().getTrackSlot (1)->setPan (-1.0f);
        engine->getPlayback().play();
    }

    std::vector<float> left (block), right (block), single (block), extra (block);
    float sumDifference = 0.0f, level = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        float* stereoOut[] = { left.data(), right.data() };
        stereo.getLiveRender().renderDeviceBlock (nullptr, 0, stereoOut, 2, block);
        float* monoOut[] = { single.data() };
        mono.getLiveRender().renderDeviceBlock (nullptr, 0, monoOut, 1, block);

        for (int i = 0; i < block; ++i)
        {
            sumDifference = juce::jmax (sumDifference, std::abs (single[(size_t) i] - 0.5f * (left[(size_t) i] + right[(size_t) i])));
            level = juce::jmax (level, std::abs (single[(size_t) i]));
        }
    }

    // Without this, two silent engines would agree and the difference check would prove nothing.
    EXPECT_GT (level, 1e-3f);
    EXPECT_LT (sumDifference, 1e-5f);

    // Four outputs: the mix on the first two, silence on the others.
    std::vector<float> third (block, 1.0f), fourth (block, 1.0f);
    // The extra channels were filled with 1.0, so zeros there must have been written by the
    // render.
    float* quad[] = { left.data(), right.data(), third.data(), fourth.data() };
    stereo.getLiveRender().renderDeviceBlock (nullptr, 0, quad, 4, block);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (third.data(), block), 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMinimum (fourth.data(), block), 0.0f);
}

TEST (LiveRenderTest, DeviceInputsAreMeteredAlsoInBlocksLongerThanPrepared)
{
    struct Case
    {
        int numSamples;
        int numInputs;
    };
    // Prepared for 512, the scratch holds 2048 samples; 24 inputs are metered from the first 16.
    const Case cases[] = { { 512, 2 }, { 4096, 2 }, { 512, 24 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numSamples) + " samples, " + juce::String (c.numInputs) + " inputs");
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, rate, block);

        // Channel 1 is the loudest (0.6), channel 0 carries 0.3; every other one is silent.
        std::vector<std::vector<float>> inputs ((size_t) c.numInputs, std::vector<float> ((size_t) c.numSamples, 0.0f));
        // One sine cycle takes about 126 samples, so even the 512 block holds four of them. That
        // brings the peak close to the amplitude and the RMS close to the amplitude divided by the
        // square root of 2.
        for (int i = 0; i < c.numSamples; ++i)
        {
            inputs[0][(size_t) i] = 0.3f * std::sin (0.05f * (float) i);
            inputs[1][(size_t) i] = 0.6f * std::sin (0.05f * (float) i);
        }
        std::vector<const float*> inputPointers;
        for (auto& channel : inputs)
            inputPointers.push_back (channel.data());

        std::vector<float> left ((size_t) c.numSamples), right ((size_t) c.numSamples);
        float* outputs[] = { left.data(), right.data() };
        engine.getLiveRender().renderDeviceBlock (inputPointers.data(), c.numInputs, outputs, 2, c.numSamples);

        const int metered = juce::jmin (c.numInputs, 16);
        EXPECT_NEAR (engine.getInputs().getInputPeak(), 0.6f, 0.01f);
        // The RMS is averaged over the metered channels, silent ones included: 0.9 / 1.414 / 2 is
        // about 0.318 for two inputs, and with 24 inputs the division by 16 gives about 0.040.
        EXPECT_NEAR (engine.getInputs().getInputRms(), (0.3f + 0.6f) / std::sqrt (2.0f) / (float) metered, 0.01f);
        EXPECT_EQ (engine.getInputs().getInputLoudestChannel(), 1);

        // Silence gives no loudest channel.
        for (auto& channel : inputs)
            std::fill (channel.begin(), channel.end(), 0.0f);
        // The same engine goes on with silence, so the meters must follow the latest block and
        // hold nothing from the loud one. Channel 0 is a real channel, which is why none is
        // reported as -1.
        engine.getLiveRender().renderDeviceBlock (inputPointers.data(), c.numInputs, outputs, 2, c.numSamples);
        EXPECT_EQ (engine.getInputs().getInputPeak(), 0.0f);
        EXPECT_EQ (engine.getInputs().getInputLoudestChannel(), -1);
    }
}

TEST (LiveRenderTest, SteadyPlaybackOfSixteenTracksAllocatesNothing)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (enginetest::makeSixteenTrackSong (8));
    // A send on each track puts the send path under the allocation check too.
    for (int t = 0; t < 16; ++t)
        engine.getSends().setTrackSend (t, 0, 0.3f);
    engine.getPlayback().play();

    enginetest::renderBlocks (engine, 50, block); // voices, sends and ramps settle

    // Created before the counter, so that its own memory is not counted.
    juce::AudioBuffer<float> out (2, block);
    testsupport::AllocationCounter counter;
    for (int b = 0; b < 400; ++b)
    {
        juce::AudioSourceChannelInfo info (&out, 0, block);
        engine.getNextAudioBlock (info);
    }
    EXPECT_EQ (counter.getTotal(), 0u);
    // Shows that the engine was still sounding; an idle one would pass the allocation check
    // without proving anything.
    EXPECT_GT (engine.getLiveRender().getMasterPeak(), 0.0f);
}

TEST (LiveRenderTest, BlocksRenderAndSlotsAreLookedUpWhileAnotherThreadHoldsTheSlotListLock)
{
    struct Case
    {
        const char* what;
        bool noteRepeat;
    };
    const Case cases[] = { { "sixteen tracks playing", false }, { "a held pad repeating through its track", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, rate, block);
        engine.getPads().setPadDeckTrack (99);

        if (c.noteRepeat)
        {
            // No MIDI file is loaded in this case, so the slot has to be made here, before the pad
            // plays through it. The lookup at the end needs it as well.
            engine.getSlots().ensureTrackSlot (3, false);
            engine.getPads().setNoteRepeatHeld (true);
            engine.getPads().triggerPad (0, 1.0f, 3, false);
        }
        else
        {
            engine.getPlayback().setMidiFile (enginetest::makeSixteenTrackSong (2));
            engine.getPlayback().play();
        }

        // Renders a few blocks before the lock is taken, so that only playback already under way
        // is tested against it.
        enginetest::renderBlocks (engine, 4, block);
        const auto& lock = hxv::AudioEngineLockHolder::slotListLockOf (engine);

        juce::AudioBuffer<float> capture (2, 0);
        // The blocks are rendered while the lock is held elsewhere, so a render that needed the
        // lock could not finish. The level check after it rules out a render that returned early
        // with silence.
        EXPECT_TRUE (enginetest::returnsWhileHeld (lock, [&] { enginetest::renderBlocks (engine, 40, block, &capture); }))
            << "the render waited for the lock";
        EXPECT_GT (capture.getMagnitude (0, capture.getNumSamples()), 1.0e-3f) << "the blocks sounded";

        // Lookups, fader steps among them, go by the published list too.
        hxv::TrackInstrumentSlot* found = nullptr;
        // Starts at 0, as the pointer starts at null, so lookups that did not run cannot pass the
        // checks below.
        int count = 0;
        EXPECT_TRUE (enginetest::returnsWhileHeld (lock,
                                                   [&]
                                                   {
                                                       count = engine.getSlots().getTrackSlotCount();
                                                       found = engine.getSlots().getTrackSlot (3);
                                                   }))
            << "a lookup waited for the lock";
        // Slot 3 exists in both cases, and indices count from 0, so there are at least four slots.
        EXPECT_GE (count, 4);
        EXPECT_NE (found, nullptr);
    }
}
