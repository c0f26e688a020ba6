/*
 * Checks an input that takes blocks from a capture thread through a ring and hands them to a
 * reader running on another clock. Most tests write the ring by hand through RingFeed, so priming,
 * fades, drift and overflow follow from exact frame counts and not from timing. The last two start
 * synthetic sources with real threads, to cover starting, stopping and a source that never
 * answers.
 */
#include "engine/inputs/IndependentAudioInput.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using hxv::IndependentAudioInput;

namespace
{
// Plays the capture thread's side by hand: a configured stream and blocks written on demand.
struct RingFeed
{
    // Configuring the ring makes the stream active; from then on a read returns the channel count
    // even while it gives silence.
    explicit RingFeed (IndependentAudioInput& input, double rate = 48000.0)
        : ring (input.getRing()), captureRate (rate)
    {
        ring->configure (rate, 2, "feed", "Feed", 480, {}, false, 424242);
    }

    // Writes one constant value to both channels, so any change of level in what is read comes
    // from the reader's fades and not from the signal.
    void write (int frames, float value)
    {
        juce::AudioBuffer<float> block (2, frames);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, frames);

        ring->write (block.getArrayOfReadPointers(), 2, frames);
    }

    // Shared with the input, so a test can set the ring's state directly between reads.
    std::shared_ptr<IndependentAudioInput::SharedRingState> ring;
    double captureRate;
};
} // namespace

TEST (IndependentAudioInput, ReadsNothingUntilAStreamIsActiveAndLeavesTheDestinationAlone)
{
    IndependentAudioInput input;
    juce::AudioBuffer<float> out (2, 256);
    out.applyGain (0.0f);
    // The 0.5 is a marker: a read that returns 0 but still clears the buffer would fail the last
    // check.
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 0.5f, 256);

    EXPECT_EQ (input.readBlock (out, 256, 48000.0), 0);
    RingFeed feed (input);
    // The stream is active now, so these zeros come from the empty block and the zero rate.
    EXPECT_EQ (input.readBlock (out, 0, 48000.0), 0);
    EXPECT_EQ (input.readBlock (out, 256, 0.0), 0);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.5f);
}

TEST (IndependentAudioInput, PrimesInSilenceThenFadesInAndFadesOutWhenTheRingRunsDry)
{
    IndependentAudioInput input;
    RingFeed feed (input);
    juce::AudioBuffer<float> out (2, 256);

    // target = max(960, 256 + 64) = 960; priming needs min(max(480, 264), 8192) = 480 frames.
    feed.write (400, 0.5f);
    // The result is the number of channels, not frames. 400 frames would fill this block of 256,
    // yet it stays silent because priming needs 480.
    ASSERT_EQ (input.readBlock (out, 256, 48000.0), 2);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f) << "silent until primed";

    feed.write (2000, 0.5f);
    ASSERT_EQ (input.readBlock (out, 256, 48000.0), 2);
    // The fade-in takes 64 samples: sample 0 is at 1/64 of 0.5, sample 31 at 32/64, which is 0.25,
    // and sample 200 is past the fade.
    EXPECT_NEAR (out.getSample (0, 0), 0.5f / 64.0f, 0.02f);
    EXPECT_NEAR (out.getSample (0, 31), 0.5f * 32.0f / 64.0f, 0.03f);
    EXPECT_NEAR (out.getSample (1, 200), 0.5f, 0.01f);

    // A block the ring cannot give fades from the last delivered value to zero over 64 samples.
    feed.ring->stalled.store (true);
    ASSERT_EQ (input.readBlock (out, 256, 48000.0), 2);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f * 63.0f / 64.0f, 0.01f);
    EXPECT_NEAR (out.getSample (1, 31), 0.5f * 32.0f / 64.0f, 0.01f);
    EXPECT_EQ (out.getSample (0, 64), 0.0f);
    feed.ring->stalled.store (false);

    // Run dry: the channel count keeps coming with silence, and sound waits for a new priming.
    for (int i = 0; i < 40 && input.getRingFill() > 0; ++i)
        input.readBlock (out, 256, 48000.0);

    ASSERT_EQ (input.readBlock (out, 256, 48000.0), 2);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
    // 100 frames are fewer than the 480 needed for priming; the 1000 written next pass it.
    feed.write (100, 0.5f);
    input.readBlock (out, 256, 48000.0);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f) << "primes again before sound returns";
    feed.write (1000, 0.5f);
    input.readBlock (out, 256, 48000.0);
    EXPECT_LT (std::abs (out.getSample (0, 0)), 0.02f) << "and fades in again";
    EXPECT_NEAR (out.getSample (0, 200), 0.5f, 0.01f);
}

TEST (IndependentAudioInput, KeepsTheFillNearTheTargetUnderClockSkewAndCutsAnOverflow)
{
    for (const double skew : { 1.001, 0.999 })
    {
        SCOPED_TRACE (skew);
        IndependentAudioInput input;
        RingFeed feed (input, 48000.0 * skew);
        juce::AudioBuffer<float> out (2, 512);
        constexpr int target = 960;
        // Carries the fraction of a frame from block to block. At 1.001 each block owes 512.512
        // frames, so 512 are written first and 513 the next time; rounding every block would lose
        // the skew.
        double owed = 0.0;
        int worst = 0;

        // Ten simulated minutes of 512-sample blocks at 48 kHz, the capture clock off by 0.1 %.
        const int blocks = (int) (600.0 * 48000.0 / 512.0);

        for (int b = 0; b < blocks; ++b)
        {
            owed += 512.0 * skew;
            const int frames = (int) owed;
            owed -= frames;
            // Without correction the skew adds up to 28800 frames in ten minutes (600 s * 48000 *
            // 0.001), far from the target of 960.
            feed.write (frames, 0.25f);
            input.readBlock (out, 512, 48000.0);

            // The first tenth, one simulated minute, is left out so the fill can settle.
            if (b > blocks / 10)
                worst = juce::jmax (worst, std::abs (input.getRingFill() - target));
        }

        // The bound is 336 + 600 = 936 frames. An empty ring would be 960 away, so this also shows
        // that it never ran dry after the first minute.
        EXPECT_LE (worst, (int) (0.35 * target) + 600) << "the fill stays near the target";
    }

    IndependentAudioInput input;
    RingFeed feed (input);
    juce::AudioBuffer<float> out (2, 512);
    // Primes and starts the stream, so the next write piles up behind a running reader: about 2000
    // - 512 + 6000 = 7488 frames.
    feed.write (2000, 0.25f);
    input.readBlock (out, 512, 48000.0);
    feed.write (6000, 0.25f);
    ASSERT_GT (input.getRingFill(), 4 * 1024);
    input.readBlock (out, 512, 48000.0);
    // target = max(960, 512 + 64) = 960: cut to 1920, then one block read.
    EXPECT_NEAR (input.getRingFill(), 2 * 960 - 512, 16);
}

TEST (IndependentAudioInput, WritesKeepTheNewestFramesAndMeasureLevels)
{
    IndependentAudioInput input;
    RingFeed feed (input);
    auto& ring = *feed.ring;
    juce::AudioBuffer<float> block (2, 40000);
    block.clear();
    // The only sound is in the very last frame, so it survives only if the oldest frames are the
    // ones dropped. It is negative to show that the peak is an absolute value.
    block.setSample (1, 39999, -0.8f);
    const int written = ring.write (block.getArrayOfReadPointers(), 2, 40000);
    EXPECT_EQ (written, 32767);
    EXPECT_FLOAT_EQ (ring.peakLevel.load(), 0.8f);
    EXPECT_EQ (ring.loudestChannel.load(), 1);
    // The newest frame lies just before the write position; adding the capacity first keeps the
    // index from going negative when that position is 0.
    EXPECT_FLOAT_EQ (ring.buffer.getSample (1, (ring.writePosition.load() + ring.capacity - 1) % ring.capacity), -0.8f);

    block.clear();
    // Moving the read position up to the write position empties the ring, which makes room for the
    // silent block. With no sound in it the loudest channel is -1.
    ring.readPosition.store (ring.writePosition.load());
    ring.write (block.getArrayOfReadPointers(), 2, 100);
    EXPECT_EQ (ring.loudestChannel.load(), -1);
}

TEST (IndependentAudioInput, LatencyAndChannelNames)
{
    IndependentAudioInput input;
    EXPECT_EQ (input.getLatencySamples (44100.0), 0);
    input.getRing()->configure (48000.0, 2, "usb", "Microphone (USB Audio Device)", 480, {}, false, 7);
    // 480 from configure plus the ring delay of 960 makes 1440 frames, or 30 ms, which is 1323
    // samples at 44.1 kHz.
    EXPECT_EQ (input.getLatencySamples (44100.0), 1323);
    EXPECT_EQ (input.getInputChannelNames().joinIntoString ("|"), "Microphone 1|Microphone 2");

    // The long device name is cut to ten characters before the channel number is added.
    input.getRing()->configure (48000.0, 3, "x", "Scarlett Solo USB (2nd Gen)", 480, {}, false, 8);
    EXPECT_EQ (input.getInputChannelNames().joinIntoString ("|"), "Scarlett S 1|Scarlett S 2|Scarlett S 3");
    input.getRing()->configure (48000.0, 1, "x", "", 480, {}, false, 9);
    EXPECT_EQ (input.getInputChannelNames().joinIntoString ("|"), "Input 1");
    // Channel names that are given are used as they are, and those beyond the channel count are
    // dropped.
    input.getRing()->configure (48000.0, 2, "x", "Asio", 480, { "Left", "Right", "Extra" }, true, 10);
    EXPECT_EQ (input.getInputChannelNames().joinIntoString ("|"), "Left|Right");
    // 960 frames are 20 ms at 48 kHz. A rate as low as 500 gives the same figure, and 8000, where
    // 20 ms would be 160 frames, gives 256.
    EXPECT_EQ (IndependentAudioInput::nominalRingDelay (48000.0), 960);
    EXPECT_EQ (IndependentAudioInput::nominalRingDelay (500.0), 960);
    EXPECT_EQ (IndependentAudioInput::nominalRingDelay (8000.0), 256);
}

TEST (IndependentAudioInput, TheSyntheticSourceStartsAndDelivers)
{
    IndependentAudioInput input;
    const auto started = std::chrono::steady_clock::now();
    // An empty string means the start succeeded; otherwise it holds the error text.
    ASSERT_EQ (input.start ("synthetic:sine"), "");
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (30000));
    EXPECT_TRUE (input.isRunning());
    EXPECT_EQ (input.getDeviceName(), "Synthetic Sine");
    EXPECT_EQ (input.getNumChannels(), 2);

    juce::AudioBuffer<float> out (2, 480);
    float loudest = 0.0f;
    // The first reads can be silent while the ring primes, so this reads until the tone comes
    // through. -12 dB is a gain of about 0.251.
    testsupport::runUntil ([&] {
        input.readBlock (out, 480, 44100.0);
        loudest = juce::jmax (loudest, out.getMagnitude (0, 480));
        return loudest > 0.2f;
    }, 20000);
    EXPECT_NEAR (loudest, juce::Decibels::decibelsToGain (-12.0f), 0.03f);

    input.stop();
    EXPECT_FALSE (input.isActive());
    EXPECT_FALSE (input.isRunning());
    EXPECT_EQ (input.readBlock (out, 480, 44100.0), 0);
}

TEST (IndependentAudioInput, ADriverThatNeverAnswersTimesOutAndALaterStartIsNotSilencedByIt)
{
    IndependentAudioInput input;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ (input.start ("synthetic:stall"),
               "Independent audio input 'synthetic:stall' did not respond within 1500 ms (capture driver stalled).");
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (1500));
    EXPECT_EQ (input.getLastError(), "Independent audio input 'synthetic:stall' did not respond within 1500 ms (capture driver stalled).");

    // Starts while the first thread may still be stuck, so its late end falls into the life of the
    // new stream.
    ASSERT_EQ (input.start ("synthetic:sine"), "");
    // The stalled thread holds the ring until it ends; then only the input, the running capture and
    // this copy do.
    const auto ring = input.getRing();
    ASSERT_TRUE (testsupport::runUntil ([&ring] { return ring.use_count() <= 3; })) << ring.use_count();
    EXPECT_TRUE (input.isActive()) << "the late thread left the newer stream alone";
    EXPECT_TRUE (input.isRunning());

    // A failed start still ends the stream that was running before it.
    EXPECT_EQ (input.start ("synthetic:nothing"), "Capture device not found: synthetic:nothing");
    EXPECT_FALSE (input.isActive());
}
