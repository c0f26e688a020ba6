/*
 * Measures the three-band processor from outside, by comparing output and input levels for sines
 * placed in or near each band, and by checking noise for silence, equal channels and finite
 * values. Settings go in before prepareToPlay, which designs the crossovers from them. The tests
 * cover flat summing, solo, mute, gain and width for the bands, and the limits that keep the
 * crossover frequencies usable at low sample rates.
 */
#include "ProcessorTestSupport.h"

#include "dsp/MultibandProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Returns the level change in dB for a sine of half a second, on a processor the caller has
// already prepared. The reset makes calls independent of each other, and the second half alone is
// measured so that filter settling is left out. At 48 kHz that is samples 12000 to 24000. A silent
// output reads as -200 dB instead of minus infinity.
double gainDbAt (Audio::MultibandProcessor& multiband, double frequency, double rate, int channel = 0)
{
    const int length = (int) (rate / 2);
    auto buffer = dsptest::makeSine (2, length, frequency, rate, 0.25f);
    const auto input = buffer;
    multiband.reset();
    dsptest::render (multiband, buffer, 300);
    return juce::Decibels::gainToDecibels (dsptest::rms (buffer, channel, length / 2, length)
                                           / dsptest::rms (input, channel, length / 2, length), -200.0);
}
} // namespace

TEST (MultibandProcessor, DefaultsAreFlat)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Audio::MultibandProcessor multiband;
        multiband.prepareToPlay (rate, 512);

        // The list includes 180 and 3200 Hz, the crossovers used as fallback, because neighbouring
        // bands overlap there and a phase mismatch between them would show as a dip.
        for (double frequency : { 40.0, 150.0, 180.0, 250.0, 1000.0, 3200.0, 8000.0, 15000.0 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz rate, " + juce::String (frequency) + " Hz");
            EXPECT_NEAR (gainDbAt (multiband, frequency, rate, 0), 0.0, 0.05);
            EXPECT_NEAR (gainDbAt (multiband, frequency, rate, 1), 0.0, 0.05);
        }
    }
}

TEST (MultibandProcessor, SoloMuteAndGainSelectBands)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> settings;
        double frequency, expectedDb, tolerance;
    };

    // Solo values count bands from 1: low, mid, high. The value 2.5 rounds up to 3, so the high
    // band is heard and 1000 Hz is not.
    const Case cases[] = {
        { { { "band_solo", 2.0f } }, 1000.0, 0.0, 0.3 },
        { { { "band_solo", 2.0f } }, 40.0, -40.0, 40.0 },   // at least 40 dB down
        { { { "band_solo", 2.0f } }, 15000.0, -40.0, 40.0 },
        { { { "solo", 2.5f } }, 15000.0, 0.0, 0.3 },
        { { { "solo", 2.5f } }, 1000.0, -40.0, 40.0 },
        { { { "low_gain_db", 6.0f } }, 40.0, 6.0, 0.2 },
        { { { "high_gain", -12.0f } }, 15000.0, -12.0, 0.2 },
        { { { "mid_mute", 1.0f } }, 1000.0, -40.0, 40.0 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ((int) i);
        Audio::MultibandProcessor multiband;

        for (auto& [key, value] : cases[i].settings)
            multiband.setParameter (key, value);

        multiband.prepareToPlay (48000.0, 512);
        const double measured = gainDbAt (multiband, cases[i].frequency, 48000.0);

        // An expected value of -40 marks a row that needs an upper bound, and its tolerance is not
        // used. The -12 dB row still takes the ordinary comparison.
        if (cases[i].expectedDb <= -40.0)
            EXPECT_LT (measured, -40.0);
        else
            EXPECT_NEAR (measured, cases[i].expectedDb, cases[i].tolerance);
    }

    // Solo never overrides a mute: low muted and low soloed leaves nothing.
    Audio::MultibandProcessor silent;
    silent.setParameter ("low_mute", 1.0f);
    silent.setParameter ("band_solo", 1.0f);
    silent.prepareToPlay (48000.0, 512);
    auto buffer = dsptest::makeNoise (2, 4096, 0.5f);
    dsptest::render (silent, buffer, 512);
    // A muted band must add nothing at all, so the peak is compared with exact zero.
    EXPECT_EQ (dsptest::peak (buffer, 0, 0, 4096), 0.0);
    EXPECT_EQ (dsptest::peak (buffer, 1, 0, 4096), 0.0);
}

TEST (MultibandProcessor, WidthsNarrowAndWidenEachBand)
{
    Audio::MultibandProcessor mono;

    for (auto* key : { "low_width", "mid_width", "high_width" })
        mono.setParameter (key, 0.0f);

    mono.prepareToPlay (44100.0, 256);
    // Noise reaches all three bands at once, so a side signal left in any one of them would make
    // the channels differ.
    auto buffer = dsptest::makeNoise (2, 2048, 0.5f);
    dsptest::render (mono, buffer, 256);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;

    // Width 2 on a pure side signal doubles it.
    Audio::MultibandProcessor wide;

    for (auto* key : { "low_width", "mid_width", "high_width" })
        wide.setParameter (key, 2.0f);

    wide.prepareToPlay (44100.0, 256);
    auto side = dsptest::makeSine (2, 22050, 1000.0, 44100.0, 0.2f);
    for (int i = 0; i < 22050; ++i)
        side.setSample (1, i, -side.getSample (0, i));

    const auto input = side;
    dsptest::render (wide, side, 256);
    EXPECT_NEAR (dsptest::rms (side, 0, 11025, 22050) / dsptest::rms (input, 0, 11025, 22050), 2.0, 0.01);
}

TEST (MultibandProcessor, CrossoversStayInsideTheirLimits)
{
    struct Case
    {
        double rate;
        float lower, upper;
        double designedLower, designedUpper;
    };

    // The upper crossover is held to 0.45 of the sample rate: at 8000 Hz that is 3600, so 5000 is
    // cut. At 7000 Hz the same 5000 survives, because the rate is replaced by 44100.
    const Case cases[] = {
        { 8000.0, 180.0f, 5000.0f, 180.0, 3600.0 },
        { 8000.0, 600.0f, 1200.0f, 600.0, 1200.0 },
        { 7000.0, 180.0f, 5000.0f, 180.0, 5000.0 }, // below 8 kHz counts as 44.1 kHz
        { 48000.0, 600.0f, 1200.0f, 600.0, 1200.0 },
        { 48000.0, 60.0f, 10000.0f, 60.0, 10000.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + juce::String (c.lower) + " " + juce::String (c.upper));
        Audio::MultibandProcessor multiband;
        multiband.setParameter ("xover_low_hz", c.lower);
        multiband.setParameter ("xover_high_hz", c.upper);
        multiband.prepareToPlay (c.rate, 128);
        EXPECT_NEAR (multiband.getDesignedLowHz(), c.designedLower, 1e-9);
        EXPECT_NEAR (multiband.getDesignedHighHz(), c.designedUpper, 1e-9);

        auto buffer = dsptest::makeNoise (2, 2048, 0.5f);
        dsptest::render (multiband, buffer, 128);
        EXPECT_TRUE (dsptest::allFinite (buffer));
    }

    // An explicit design keeps its own guards: the lower crossover at most 600 Hz, the upper at
    // least 1.5 times the lower and 1200 Hz.
    Audio::MultibandProcessor direct;
    // The upper guard works from the lower crossover after it has been limited: 1.5 * 600 = 900,
    // so 1300 stays. Taken from the requested 1000 it would have been raised to 1500.
    direct.designCrossover (8000.0, 1000.0, 1300.0);
    EXPECT_NEAR (direct.getDesignedLowHz(), 600.0, 1e-9);
    EXPECT_NEAR (direct.getDesignedHighHz(), 1300.0, 1e-9);
    // Here 10 is raised to 60, and 1.5 * 60 = 90 is less than 1200, so 1200 decides the upper
    // crossover.
    direct.designCrossover (48000.0, 10.0, 100.0);
    EXPECT_NEAR (direct.getDesignedLowHz(), 60.0, 1e-9);
    EXPECT_NEAR (direct.getDesignedHighHz(), 1200.0, 1e-9);
    // Values that are not finite give the fallback pair of 180 and 3200 Hz, not the nearest limit.
    direct.designCrossover (std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR (direct.getDesignedLowHz(), 180.0, 1e-9);
    EXPECT_NEAR (direct.getDesignedHighHz(), 3200.0, 1e-9);
}

TEST (MultibandProcessor, MonoBufferSumsBandsWithoutWidth)
{
    Audio::MultibandProcessor multiband;
    // The 10 kHz tone lies in the high band, whose width is 0. With one channel there is no side
    // to remove, so the tone must keep its full level.
    multiband.setParameter ("high_width", 0.0f);
    multiband.prepareToPlay (48000.0, 256);

    auto mono = dsptest::makeSine (1, 24000, 10000.0, 48000.0, 0.25f);
    const auto input = mono;
    multiband.reset();
    dsptest::render (multiband, mono, 256);
    EXPECT_NEAR (dsptest::rms (mono, 0, 12000, 24000) / dsptest::rms (input, 0, 12000, 24000), 1.0, 0.01);
}
