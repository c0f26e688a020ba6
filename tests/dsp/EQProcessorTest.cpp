/*
 * Checks the three-band equaliser: a low shelf, a peak at 1 kHz and a high shelf. Some tests
 * measure its gain on settled sines or read back the frequencies its filters were designed for,
 * while others compare buffers sample by sample. The last test runs a reference cascade beside the
 * processor, built from the processor's own coefficients but with separate filter state.
 * Processing happens in place, and several buffers are views onto shared memory, so the point at
 * which a copy is taken matters.
 */
#include "ProcessorTestSupport.h"

#include "dsp/EQProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Gain in dB of the processor at one frequency, measured on a sine after the filters settle.
double measureGainDb (Audio::EQProcessor& eq, double frequency, double sampleRate)
{
    const int length = (int) sampleRate;
    auto buffer = dsptest::makeSine (1, length, frequency, sampleRate, 0.25f);
    const auto input = buffer;
    // Lets one equaliser be measured repeatedly: ringing from an earlier signal is cleared before
    // the sine goes in.
    eq.reset();
    dsptest::render (eq, buffer, 333);
    // The first half second is left out because it contains the filters' onset. Input and output
    // use the same window, so the sine's own level cancels and only the gain remains.
    return juce::Decibels::gainToDecibels (dsptest::rms (buffer, 0, length / 2, length)
                                           / dsptest::rms (input, 0, length / 2, length));
}
} // namespace

TEST (EQProcessor, FlatSettingsAreBitIdentical)
{
    // The rate of 0 is deliberate: with all bands flat, the audio must come through untouched even
    // when there is no usable sample rate to design filters for.
    for (double rate : { 0.0, 22050.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Audio::EQProcessor eq;
        eq.setParameter ("low_freq", 100.0f);
        // The band is raised and then returned to zero, so a band that was once active must count
        // as flat again.
        eq.setParameter ("high_gain", 6.0f);
        eq.setParameter ("high_gain", 0.0f);
        eq.prepareToPlay (rate, 128);

        auto buffer = dsptest::makeNoise (2, 1000, 0.9f);
        const auto input = buffer;
        dsptest::render (eq, buffer, 127);
        EXPECT_TRUE (dsptest::identical (buffer, input, 0));
        EXPECT_TRUE (dsptest::identical (buffer, input, 1));
    }
}

TEST (EQProcessor, DesignFrequenciesStayBelowNyquist)
{
    struct Case
    {
        double sampleRate;
        float lowFreq, highFreq;
        double low, peak, high;
    };

    // The rows imply a ceiling of 0.45 times the sample rate: 9922.5 at 22050 Hz and 900 at 2000
    // Hz. At 1000 Hz it is 450, which pulls all three bands onto the same frequency. The second
    // row shows a floor too, with 20 Hz raised to 40.
    const Case cases[] = {
        { 22050.0, 200.0f, 20000.0f, 200.0, 1000.0, 9922.5 },
        { 44100.0, 20.0f, 16000.0f, 40.0, 1000.0, 16000.0 },
        { 48000.0, 800.0f, 1200.0f, 800.0, 1000.0, 1200.0 },
        { 2000.0, 800.0f, 5000.0f, 800.0, 900.0, 900.0 },
        { 1000.0, 800.0f, 5000.0f, 450.0, 450.0, 450.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        Audio::EQProcessor eq;
        eq.setParameter ("low_freq", c.lowFreq);
        eq.setParameter ("high_freq", c.highFreq);
        eq.setParameter ("high_gain", 6.0f);
        eq.prepareToPlay (c.sampleRate, 64);
        EXPECT_DOUBLE_EQ (eq.getDesignedFrequency (0), c.low);
        EXPECT_DOUBLE_EQ (eq.getDesignedFrequency (1), c.peak);
        EXPECT_DOUBLE_EQ (eq.getDesignedFrequency (2), c.high);

        auto buffer = dsptest::makeNoise (2, 4096, 0.5f);
        dsptest::render (eq, buffer, 64);
        EXPECT_TRUE (dsptest::allFinite (buffer));
        // A boost of 6 dB about doubles the level, so a stable filter stays well under this loose
        // bound, while one designed too close to Nyquist and growing would break it.
        EXPECT_LT (dsptest::peak (buffer, 0, 0, 4096), 4.0);
    }
}

TEST (EQProcessor, BandsBoostAndCutWhereTheyShould)
{
    struct Case
    {
        const char* key;
        float gainDb;
        double frequency;
        double expectedDb;
        double tolerance;
    };

    // Shelves reach their gain well past the corner; the peak has its full gain at 1 kHz.
    const Case cases[] = {
        { "mid_gain", 6.0f, 1000.0, 6.0, 0.05 },
        { "mid_gain", -12.0f, 1000.0, -12.0, 0.05 },
        { "low_gain", 9.0f, 30.0, 9.0, 0.3 },
        { "low_gain", 9.0f, 8000.0, 0.0, 0.1 },
        { "high_gain", -6.0f, 15000.0, -6.0, 0.3 },
        { "high_gain", -6.0f, 60.0, 0.0, 0.05 },
    };

    for (double rate : { 44100.0, 48000.0 })
    {
        // Each row sets one gain and leaves the other bands at their defaults. Each shelf is
        // measured once inside its range and once far outside, where it must have next to no
        // effect.
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.key) + " at " + juce::String (c.frequency) + " Hz, rate " + juce::String (rate));
            Audio::EQProcessor eq;
            eq.setParameter (c.key, c.gainDb);
            eq.prepareToPlay (rate, 512);
            EXPECT_NEAR (measureGainDb (eq, c.frequency, rate), c.expectedDb, c.tolerance);
        }
    }
}

TEST (EQProcessor, FiltersBeforePrepareAndMonoUsesChannelZeroState)
{
    Audio::EQProcessor eq;
    eq.setParameter ("mid_gain", 12.0f);
    // Measured without any call to prepareToPlay, so the coefficients used until then have to suit
    // 44.1 kHz.
    EXPECT_NEAR (measureGainDb (eq, 1000.0, 44100.0), 12.0, 0.05);

    // A mono block after a stereo one continues channel 0's state: one long mono render and
    // the same signal split into stereo-then-mono blocks agree on channel 0.
    Audio::EQProcessor whole, split;
    whole.setParameter ("low_gain", 6.0f);
    split.setParameter ("low_gain", 6.0f);
    auto signal = dsptest::makeNoise (2, 512, 0.5f);

    auto monoAll = signal;
    // The third argument keeps the existing content, so dropping to one channel leaves channel 0
    // of the noise intact. The copy has to be made before the split render, which overwrites the
    // signal.
    monoAll.setSize (1, 512, true);
    dsptest::render (whole, monoAll, 512);

    juce::MidiBuffer midi;
    // This buffer refers to the signal's memory and copies nothing, so both blocks write their
    // output back into the signal, where the final loop reads it.
    juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), 2, 0, 256);
    split.processBlock (first, midi);
    juce::AudioBuffer<float> second (signal.getArrayOfWritePointers(), 1, 256, 256);
    split.processBlock (second, midi);

    // An assertion rather than an expectation, so the first mismatch ends the test instead of
    // printing hundreds. Channel 1 is not compared, as its second half is never filtered.
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (signal.getSample (0, i), monoAll.getSample (0, i)) << i;
}

TEST (EQProcessor, BlockFormMatchesTheSampleBySampleGuardedForm)
{
    // The reference is the cascade as it ran before: every sample through the three sections
    // in turn, each guarded, with the same coefficients. For finite audio and for a block that
    // holds a NaN the two must give the same floats.
    struct Case
    {
        const char* name;
        float lowGain, midGain, highGain;
        int blockSize, channels;
        const char* laterKey; // changed halfway through
        float laterValue;
        bool withNaN;
    };

    // The first and last rows set a parameter to the value it already has, so a change that alters
    // nothing must not disturb the output either.
    const Case cases[] = {
        { "low shelf only", 2.0f, 0.0f, 0.0f, 512, 2, "high_gain", 0.0f, false },
        { "all three bands, one sample a block", 9.0f, -6.0f, 4.0f, 1, 2, "mid_gain", 0.0f, false },
        { "a band goes flat while ringing", 0.0f, 12.0f, 0.0f, 333, 2, "mid_gain", 0.0f, false },
        { "a flat band comes in", 0.0f, 0.0f, 0.0f, 4096, 2, "high_gain", -9.0f, false },
        { "mono", -12.0f, 3.0f, 12.0f, 100, 1, "low_freq", 700.0f, false },
        { "a NaN in one block", 6.0f, 0.0f, -3.0f, 256, 2, "low_gain", 6.0f, true },
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (rate) + " Hz");
            Audio::EQProcessor eq;
            eq.setParameter ("low_gain", c.lowGain);
            eq.setParameter ("mid_gain", c.midGain);
            eq.setParameter ("high_gain", c.highGain);
            eq.prepareToPlay (rate, c.blockSize);

            // The reference keeps its own filter memory. Only coefficients are copied into it, so
            // its state runs on through the halfway change just as the processor's must.
            Audio::Biquad reference[3];
            auto takeCoefficients = [&]
            {
                for (int s = 0; s < 3; ++s)
                {
                    const auto& section = eq.getSection (s);
                    reference[s].b0 = section.b0;
                    reference[s].b1 = section.b1;
                    reference[s].b2 = section.b2;
                    reference[s].a1 = section.a1;
                    reference[s].a2 = section.a2;
                }
            };
            takeCoefficients();

            const int length = 20000;
            auto actual = dsptest::makeSweep (c.channels, length, rate, 0.8f);

            if (c.withNaN)
                actual.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());

            auto expected = actual;
            juce::MidiBuffer midi;

            for (int start = 0; start < length; start += c.blockSize)
            {
                // True for exactly one block, the first to start at or after sample 10000. With
                // blocks of 512 that is the one at 10240, since the one before it starts at 9728.
                const bool change = start >= length / 2 && start - c.blockSize < length / 2;

                if (change)
                    eq.setParameter (c.laterKey, c.laterValue);

                // The last block may be shorter: 20000 samples in blocks of 333 leave 20 at the
                // end.
                const int n = juce::jmin (c.blockSize, length - start);
                juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), c.channels, start, n);
                eq.processBlock (block, midi);

                // Fetched after the processor has run the block and before the reference does, so
                // both filter this block with the new coefficients, even if the processor only
                // recalculates them while processing.
                if (change)
                    takeCoefficients();

                for (int ch = 0; ch < c.channels; ++ch)
                {
                    for (int i = start; i < start + n; ++i)
                    {
                        // The value stays in double through all three sections and is rounded to
                        // float once at the end. Rounding between sections would break the exact
                        // match.
                        double y = (double) expected.getSample (ch, i);

                        for (auto& section : reference)
                            y = section.processGuarded (ch, y);

                        expected.setSample (ch, i, (float) y);
                    }
                }
            }

            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_TRUE (dsptest::identical (actual, expected, ch)) << "channel " << ch;
        }
    }
}
