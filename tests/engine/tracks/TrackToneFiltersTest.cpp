/*
 * Checks the tone filters of a track, both on their own and through the whole track engine. The
 * engine test feeds a known signal in as live input, renders it block by block, and compares the
 * result with the same filters run directly over the whole signal. The remaining tests call the
 * filters alone, for corner limits, small cutoff changes, non-finite samples and the amount of
 * rumble removed. A filter carries its history from one process call to the next, so separate
 * signals get separate filter objects.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "engine/tracks/TrackToneFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> sineAndRumble (int length, double rate)
{
    // 30 Hz, 200 Hz and 12 kHz together, so each filter removes a different part.
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const auto v = (float) (0.3 * std::sin (2 * juce::MathConstants<double>::pi * 30.0 * t)
                                + 0.3 * std::sin (2 * juce::MathConstants<double>::pi * 200.0 * t)
                                + 0.2 * std::sin (2 * juce::MathConstants<double>::pi * 12000.0 * t));
        buffer.setSample (0, i, v);
        // The right channel is the left one inverted, so mixed or swapped channels would show up
        // as a difference. The three sines add up to 0.8 at most, below full scale.
        buffer.setSample (1, i, -v);
    }
    return buffer;
}

/** Monitors the input through one track while stopped, at unity gain, block by block. */
juce::AudioBuffer<float> throughTrack (const juce::AudioBuffer<float>& input, double rate, int block, int hpfMode,
                                       float hpfHz, float lpfHz)
{
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int id = engine.addTrack ("", 0);
    engine.setTrackGain (id, 1.0f);
    engine.setTrackMonitorMode (id, 2);
    engine.setTrackInput (id, 0, true);
    engine.setTrackHpfMode (id, hpfMode);
    engine.setTrackHighPassHz (id, hpfHz);
    engine.setTrackLowPassHz (id, lpfHz);

    juce::AudioBuffer<float> out (2, input.getNumSamples());
    // A new juce::AudioBuffer has undefined contents, so it is cleared before the engine renders
    // into it.
    out.clear();
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        // The last block may be shorter: 4096 samples in blocks of 77 make 53 full blocks (4081
        // samples) and one of 15. Without the limit the engine would read and write past the
        // buffers.
        context.numSamples = juce::jmin (block, input.getNumSamples() - start);
        context.inputBuffer = &input;
        context.inputStartSample = start;
        // Input and output use the same start, so sample i of the result belongs to sample i of
        // the input and can be compared directly.
        engine.renderBlock (context, out, start);
    }
    return out;
}

// The low and high cut need an object each, because cutoff and history are kept inside the filter.
// A fresh Reference for each case starts from silence, like the fresh engine.
struct Reference
{
    hxv::RumbleHighPass rumble;
    hxv::TrackCutFilter lowCut, highCut;
};
} // namespace

TEST (TrackToneFiltersTest, TheSettingsChooseWhichFiltersRun)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* what;
        int mode;
        float hpf, lpf;
        int rumbleMode; // 0: the fixed high-pass does not run
        double lowCutHz, highCutHz; // 0: the variable filter does not run
    };
    // A variable low cut takes the place of the fixed rumble filter; the two never run together in
    // these rows. The high cut runs at 19899 Hz and is off from 19900 Hz, so the default-like
    // 20000 leaves the top untouched.
    const Case cases[] = {
        { "variable 20 Hz replaces mode 2", 2, 20.0f, 20000.0f, 0, 20.0, 0.0 },
        { "no variable: the 120 Hz rumble filter", 2, 0.0f, 20000.0f, 2, 0.0, 0.0 },
        { "mode 3 rumbles at 80 Hz", 3, 0.0f, 20000.0f, 3, 0.0, 0.0 },
        { "15 Hz is below the variable range", 2, 15.0f, 20000.0f, 0, 20.0, 0.0 },
        { "high-cut at 19899", 0, 0.0f, 19899.0f, 0, 0.0, 19899.0 },
        { "19900 is off", 0, 0.0f, 19900.0f, 0, 0.0, 0.0 },
        { "both variable filters", 1, 250.0f, 5000.0f, 0, 250.0, 5000.0 },
    };

    // The reference is filtered in one call, so equal results for blocks of 512, 1 and 77 show
    // that the engine carries filter history across block borders.
    for (const int block : { 512, 1, 77 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", block " + juce::String (block));
            const auto input = sineAndRumble (4096, rate);
            const auto out = throughTrack (input, rate, block, c.mode, c.hpf, c.lpf);

            // setTrackHighPassHz raises 15 to 20, so the variable filter runs.
            auto expected = input;
            Reference ref;
            // With rumbleMode 0 the rumble filter is still called but has to leave the signal as
            // it is; the high-cut rows depend on that.
            if (c.lowCutHz > 0.0)
                ref.lowCut.process (expected, expected.getNumSamples(), rate, c.lowCutHz, true);
            else
                ref.rumble.process (expected, expected.getNumSamples(), rate, c.rumbleMode);
            if (c.highCutHz > 0.0)
                ref.highCut.process (expected, expected.getNumSamples(), rate, c.highCutHz, false);

            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - expected.getSample (ch, i)));
            EXPECT_LT (worst, 1e-5f);
        }
}

TEST (TrackToneFiltersTest, CornersAreLimitedByTheSampleRate)
{
    struct Case
    {
        double rate, cutoff, expected;
    };
    // The upper limit is 0.45 times the sample rate and the lower one 10 Hz: 44100 * 0.45 = 19845
    // replaces 19899, and 8000 * 0.45 = 3600 replaces 5000, while 2000 passes unchanged.
    const Case cut[] = { { 44100.0, 19899.0, 19845.0 }, { 8000.0, 2000.0, 2000.0 }, { 8000.0, 5000.0, 3600.0 },
                         { 48000.0, 4.0, 10.0 } };
    for (const auto& c : cut)
    {
        SCOPED_TRACE (juce::String (c.cutoff) + " Hz at " + juce::String (c.rate));
        hxv::TrackCutFilter filter;
        filter.setup (c.rate, c.cutoff);
        EXPECT_DOUBLE_EQ (filter.getCutoffInUse(), c.expected);
    }

    hxv::RumbleHighPass rumble;
    rumble.setMode (8000.0, 2);
    EXPECT_DOUBLE_EQ (rumble.getCornerHz(), 120.0);
    rumble.setMode (8000.0, 1);
    EXPECT_DOUBLE_EQ (rumble.getCornerHz(), 80.0);
    // The fixed corners obey the same limit: 100 * 0.45 = 45, which is below the 120 Hz of mode 2.
    rumble.setMode (100.0, 2);
    EXPECT_DOUBLE_EQ (rumble.getCornerHz(), 45.0);
}

TEST (TrackToneFiltersTest, ATinyCutoffChangeKeepsTheCoefficients)
{
    hxv::TrackCutFilter filter;
    filter.setup (48000.0, 1000.0);
    // A change of 0.00005 Hz is ignored and the old cutoff stays in use; 0.001 Hz is enough to be
    // taken over.
    filter.setup (48000.0, 1000.00005);
    EXPECT_DOUBLE_EQ (filter.getCutoffInUse(), 1000.0);
    filter.setup (48000.0, 1000.001);
    EXPECT_DOUBLE_EQ (filter.getCutoffInUse(), 1000.001);
}

TEST (TrackToneFiltersTest, ANonFiniteSampleLeavesSilenceAndDoesNotDisturbWhatFollows)
{
    constexpr double rate = 48000.0;
    for (const bool highPass : { true, false })
    {
        SCOPED_TRACE (highPass ? "high-pass" : "low-pass");
        auto clean = sineAndRumble (2048, rate);
        auto dirty = clean;
        dirty.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        dirty.setSample (1, 100, std::numeric_limits<float>::infinity());
        // A non-finite input sample has to act exactly like a zero, so the clean copy gets zeros
        // at the same place. Recursive filters feed their output back, and one NaN let through
        // would spoil the samples after it as well.
        clean.setSample (0, 100, 0.0f);
        clean.setSample (1, 100, 0.0f);

        hxv::TrackCutFilter a, b;
        a.process (clean, 2048, rate, 500.0, highPass);
        b.process (dirty, 2048, rate, 500.0, highPass);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
            {
                ASSERT_TRUE (std::isfinite (dirty.getSample (ch, i)));
                ASSERT_FLOAT_EQ (dirty.getSample (ch, i), clean.getSample (ch, i));
            }
    }
}

TEST (TrackToneFiltersTest, TheRumbleFilterRemovesLowsAndKeepsHighs)
{
    constexpr double rate = 48000.0;
    const auto sine = [&] (double hz)
    {
        juce::AudioBuffer<float> b (2, 48000);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, (float) std::sin (2 * juce::MathConstants<double>::pi * hz * i / rate));
        b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
        return b;
    };

    for (const int mode : { 1, 2 })
    {
        SCOPED_TRACE (mode);
        // Two objects, so that the history of the low sine cannot leak into the high one.
        hxv::RumbleHighPass low, high;
        auto lows = sine (20.0), highs = sine (2000.0);
        low.process (lows, lows.getNumSamples(), rate, mode);
        high.process (highs, highs.getNumSamples(), rate, mode);
        // Only the second half second is measured, after the filter has settled. It holds 10 whole
        // cycles at 20 Hz and 1000 at 2 kHz, so an unfiltered sine would read 0.7071; the lows
        // must lose at least 20 dB.
        EXPECT_LT (lows.getRMSLevel (0, 24000, 24000), 0.1f * 0.7071f);
        EXPECT_NEAR (highs.getRMSLevel (0, 24000, 24000), 0.7071f, 0.01f);
    }
}
