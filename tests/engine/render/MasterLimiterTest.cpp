/*
 * Feeds synthetic signals to the master limiter and compares the samples it rewrites in place with
 * levels worked out beforehand. A sine helper carries its phase from block to block, so a long
 * signal can be cut into blocks of different sizes. The remaining cases place single peaks or
 * non-finite values at known positions, or query the gain curve and the rate-derived settings
 * directly. One case leaves out prepare and relies on the limiter's state after construction.
 */
#include "engine/render/MasterLimiter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The phase comes from offset + i, the position in the whole signal, so consecutive blocks join
// without a step that the limiter would see as a new peak. At 48000 Hz a 1000 Hz sine repeats
// after 48 samples and first reaches its peak at sample 12.
void fillSine (juce::AudioBuffer<float>& buffer, double rate, double frequency, float peak, juce::int64 offset)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto value = peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                    * (double) (offset + i) / rate);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, value);
    }
}

/** Renders seconds of a sine through the limiter in blocks; returns the peak of the last 100 ms and
    the largest magnitude seen anywhere. */
std::pair<float, float> limitSine (double rate, int block, float peak, double seconds)
{
    hxv::MasterLimiter limiter;
    limiter.prepare (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    // The loop renders whole blocks, so it can run past total: 48000 samples in blocks of 333 take
    // 145 calls, or 48285 samples.
    const auto total = (juce::int64) (rate * seconds);
    const auto tailStart = total - (juce::int64) (rate * 0.1);
    float tailPeak = 0.0f, overall = 0.0f;

    for (juce::int64 pos = 0; pos < total; pos += block)
    {
        fillSine (buffer, rate, 1000.0, peak, pos);
        limiter.process (buffer, 0, block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const auto magnitude = std::abs (buffer.getSample (ch, i));
                overall = std::max (overall, magnitude);

                // The tail is chosen by absolute position because it can begin inside a block. At
                // 48000 Hz it starts at 43200, which is sample 243 of the block at 42957.
                if (pos + i >= tailStart)
                    tailPeak = std::max (tailPeak, magnitude);
            }
    }

    return { tailPeak, overall };
}
} // namespace

TEST (MasterLimiter, HoldsSinesAtTheirSettledLevelAndUnderTheCeiling)
{
    // A sine at 1.0 lies in the knee and settles at 0.858; those at 2.0 and 4.0 are past it and
    // settle at the 0.891 ceiling. With a block of 1, a call has no later sample to look at.
    struct Case { double rate; int block; float peak; float settled; };
    const Case cases[] = { { 44100.0, 512, 1.0f, 0.858f }, { 48000.0, 1, 1.0f, 0.858f },
                           { 48000.0, 333, 2.0f, 0.891f }, { 96000.0, 256, 4.0f, 0.891f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block) + ", peak "
                      + juce::String (c.peak));
        const auto [tailPeak, overall] = limitSine (c.rate, c.block, c.peak, 1.0);
        EXPECT_NEAR (tailPeak, c.settled, 0.006f);
        // This bound covers the start of the signal too, before the gain has settled.
        EXPECT_LE (overall, 0.9f);
    }
}

TEST (MasterLimiter, PassesQuietSignalBitExactly)
{
    hxv::MasterLimiter limiter;
    limiter.prepare (48000.0, 512);
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 512), original (2, 512);

    for (int block = 0; block < 20; ++block)
    {
        // Scaling by 0.63 keeps the noise just under 0.63096, where the gain curve leaves unity. A
        // gain of exactly 1 is what makes the bitwise comparison below possible.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.63f);

        original.makeCopyOf (buffer);
        limiter.process (buffer, 0, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    }
}

TEST (MasterLimiter, LooksAheadWithinTheBlockAndRecoversWithTheRelease)
{
    hxv::MasterLimiter limiter;
    limiter.prepare (44100.0, 2048);
    // At 44100 Hz this is 66 samples, so the checks below read sample 933, just outside the
    // window, and sample 967, halfway through it.
    const auto L = limiter.getLookahead();
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();

    for (int i = 0; i < 2048; ++i)
        buffer.setSample (0, i, 0.5f);

    // A peak of 2.0 needs a gain of 0.891 / 2.0 = 0.4455, which also pulls the surrounding 0.5
    // samples down to about 0.22.
    buffer.setSample (0, 1000, 2.0f);
    limiter.process (buffer, 0, 2048);

    EXPECT_EQ (buffer.getSample (0, 1000 - L - 1), 0.5f) << "untouched before the window";
    EXPECT_LT (buffer.getSample (0, 1000 - L / 2), 0.5f) << "the drop starts inside the window";
    EXPECT_NEAR (buffer.getSample (0, 1000), 0.891f, 0.001f) << "the whole drop is in place when the peak arrives";
    EXPECT_LT (buffer.getSample (0, 1100), 0.5f) << "still recovering 100 samples later";

    // 1048 samples after the peak the 85 ms release has closed only a quarter of the gap.
    const auto gain = limiter.getSmoothedGain();
    // The lower bound is the gain at the peak. An 85 ms release is 3748.5 samples long here, so
    // after 1048 samples the gain should read about 0.58.
    EXPECT_GT (gain, 0.445f);
    EXPECT_LT (gain, 1.0f);
}

TEST (MasterLimiter, CatchesAPeakInTheFirstSampleWithTheCeilingOnly)
{
    hxv::MasterLimiter limiter;
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    // With the peak at index 0 there is no earlier sample over which the gain could come down.
    buffer.setSample (0, 0, 3.0f);
    limiter.process (buffer, 0, 64);
    EXPECT_LE (std::abs (buffer.getSample (0, 0)), 0.9f);
    EXPECT_GT (buffer.getSample (0, 0), 0.0f);
}

TEST (MasterLimiter, TurnsNonFiniteSamplesIntoSilenceWithoutDisturbingNeighbours)
{
    hxv::MasterLimiter limiter;
    limiter.prepare (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, 0.25f);
    }

    buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 100, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 101, -std::numeric_limits<float>::infinity());
    limiter.process (buffer, 0, 256);

    EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 100), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 101), 0.0f);
    // The neighbours must keep their exact value: had an infinity counted as a peak, its gain of 0
    // would have pulled them down as well.
    EXPECT_EQ (buffer.getSample (1, 101), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 99), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 200), 0.25f);
}

TEST (MasterLimiter, DerivesLookaheadAndReleaseFromTheRate)
{
    struct Case { double rate; int lookahead; };
    // The lookahead is 1.5 ms: 48000 * 0.0015 = 72. Rates of 0, 500 and NaN give the 66 samples of
    // 44100 Hz, and 1 MHz gives 511 instead of 1500.
    const Case cases[] = { { 48000.0, 72 }, { 8000.0, 12 }, { 192000.0, 288 }, { 0.0, 66 }, { 500.0, 66 },
                           { std::numeric_limits<double>::quiet_NaN(), 66 }, { 1.0e6, 511 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        hxv::MasterLimiter limiter;
        limiter.prepare (c.rate, 512);
        EXPECT_EQ (limiter.getLookahead(), c.lookahead);
        // The release is checked against the rate the limiter reports, since an unusable rate
        // passed to prepare is not the one it works with.
        const auto rate = limiter.getSampleRate();
        EXPECT_FLOAT_EQ (limiter.getReleaseCoefficient(), (float) std::exp (-1.0 / (rate * 0.085)));
    }
}

TEST (MasterLimiter, GainCurveIsUnityThenKneeThenCeiling)
{
    EXPECT_EQ (hxv::MasterLimiter::gainForPeak (0.5f), 1.0f);
    EXPECT_EQ (hxv::MasterLimiter::gainForPeak (0.63095737f), 1.0f);
    // 16 / 12 is 1.333 dB of reduction, a gain of 0.858, which matches the settled level of the
    // full-scale sine above.
    EXPECT_NEAR (hxv::MasterLimiter::gainForPeak (1.0f), std::pow (10.0f, -16.0f / 12.0f * 0.05f), 1.0e-6f);
    EXPECT_NEAR (hxv::MasterLimiter::gainForPeak (4.0f), 0.891f / 4.0f, 1.0e-6f);
    EXPECT_EQ (hxv::MasterLimiter::gainForPeak (std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (MasterLimiter, ProcessAllocatesNothing)
{
    hxv::MasterLimiter limiter;
    limiter.prepare (48000.0, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    fillSine (buffer, 48000.0, 1000.0, 2.0f, 0);

    // Created after prepare and the buffer, so their allocations stay out of the count. The second
    // call below starts at an offset inside the buffer.
    testsupport::AllocationCounter counter;
    limiter.process (buffer, 0, 4096);
    limiter.process (buffer, 17, 1000);
    EXPECT_EQ (counter.getTotal(), 0u);
}
