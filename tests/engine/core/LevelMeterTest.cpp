/*
 * Checks measureBufferLevels() against signals whose levels can be worked out by hand. A sine
 * helper makes most of the material, and a table of cases covers silence, loud signals, a short
 * hit and damaged samples.
 */
#include "engine/core/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> sine (int channels, double seconds, float amplitude, double hz = 441.0, double rate = 44100.0)
{
    // Rounding keeps a product just below a whole number from losing a sample. At the default rate
    // one cycle of 441 Hz is exactly 100 samples, so the true peak falls on a sample.
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return buffer;
}
} // namespace

TEST (LevelMeterTest, QuietSineGetsAGainLimitedByTheRmsTarget)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto levels = hxv::measureBufferLevels (sine (channels, 1.0, 0.1f), 44100.0, -18.0f, -3.0f, 24.0f, -65.0f);
        EXPECT_NEAR (levels.peak, 0.1f, 1.0e-6f);
        EXPECT_NEAR (levels.peakDb, -20.0f, 0.01f);
        EXPECT_NEAR (levels.rmsDb, -23.01f, 0.01f);
        EXPECT_NEAR (levels.loudnessDb, -23.70f, 0.01f);
        // An amplitude of 0.1 has an RMS of -23.01 dB, which is 5.01 dB below the -18 dB passed
        // in.
        EXPECT_NEAR (levels.suggestedGainDb, 5.01f, 0.01f);
        EXPECT_FALSE (levels.silent);
    }
}

TEST (LevelMeterTest, SilenceLoudMaterialAndBadInput)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        float peakDb, rmsDb, gainDb;
        bool silent;
    };

    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();

    // A short loud hit in two seconds of silence: only its window is gated in.
    juce::AudioBuffer<float> hit (1, 88200);
    hit.clear();
    // The hit fills 0.1 s of 2 s. Averaged over the whole buffer its RMS would be near -33 dB
    // instead of the expected -20.
    for (int i = 0; i < 4410; ++i)
        hit.setSample (0, 44100 + i, 0.1f);

    auto withNaN = sine (1, 1.0, 0.1f);
    // Every third sample is lost and counts as zero: two thirds of the power remain, 1.76 dB less
    // than -23.01, hence -24.77.
    for (int i = 0; i < withNaN.getNumSamples(); i += 3)
        withNaN.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

    Case cases[] = {
        { "silence", std::move (silence), -120.0f, -120.0f, 0.0f, true },
        { "material at -15 dB RMS", sine (2, 1.0, 0.251487f), -11.99f, -15.0f, 0.0f, false },
        { "peaks above -4 dBFS", sine (1, 1.0, 0.9f), -0.92f, -3.93f, 0.0f, false },
        { "a hit in silence", std::move (hit), -20.0f, -20.0f, 0.0f, false },
        { "not-a-number samples", std::move (withNaN), -20.0f, -24.77f, 6.77f, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto levels = hxv::measureBufferLevels (c.buffer, 44100.0, -18.0f, -3.0f, 24.0f, -65.0f);
        EXPECT_NEAR (levels.peakDb, c.peakDb, 0.02f);
        EXPECT_NEAR (levels.rmsDb, c.rmsDb, 0.02f);
        EXPECT_NEAR (levels.suggestedGainDb, c.gainDb, 0.02f);
        EXPECT_EQ (levels.silent, c.silent);
        // Must hold for silence and for not-a-number samples too.
        EXPECT_TRUE (std::isfinite (levels.loudnessDb));
    }

    juce::AudioBuffer<float> empty;
    // No samples and a rate of 0 read as silence at the -120 dB floor.
    const auto none = hxv::measureBufferLevels (empty, 0.0, -18.0f, -3.0f, 24.0f, -65.0f);
    EXPECT_TRUE (none.silent);
    EXPECT_EQ (none.peakDb, -120.0f);
}
