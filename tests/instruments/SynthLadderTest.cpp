/*
 * Noise and stepped inputs are run through several copies of the same filter, each driven in a
 * different way, and the outputs are compared sample by sample. The references are the framework's
 * ladder, the filter's own one-sample tick, and the lane code running a single filter. Filters
 * keep their state and smoothing from block to block, so an early difference can show up in later
 * samples. The largest difference over a run is collected and checked at the end, next to an
 * energy sum which proves that there was sound to compare. The last tests check the lane
 * arithmetic directly, against std::tanh and the one-value functions.
 */
#include "instruments/SynthLadder.h"
#include "instruments/SynthLadderLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The synthesiser's inline ladder must behave as the framework's one-channel ladder filter does.
TEST (SynthLadder, MatchesTheFrameworkLadderSampleForSample)
{
    using Mode = juce::dsp::LadderFilterMode;

    for (const auto mode : { Mode::LPF24, Mode::LPF12, Mode::BPF12, Mode::HPF12 })
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String ((int) mode) + " at " + juce::String (rate));
            // The reference and the ladder get the same calls in the same order, with reset last,
            // so both start from cleared state in the chosen mode.
            juce::dsp::LadderFilter<float> reference;
            reference.prepare ({ rate, 64, 1 });
            reference.setMode (mode);
            reference.reset();
            hxv::SynthLadder ladder;
            ladder.prepare (rate);
            ladder.setMode (mode);
            ladder.reset();

            // The generator is made anew with a fixed seed for each mode and rate, so each
            // combination hears the same noise.
            std::mt19937 random (7);
            std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
            auto largest = 0.0f, energy = 0.0f;

            for (int block = 0; block < 400; ++block)
            {
                // Cutoff, resonance and drive move every block, so the smoothing is compared too.
                const auto cutoff = 80.0f + (float) ((block * 37) % 100) * 90.0f;
                // The three remainders have different periods (100, 9 and 5), so the settings keep
                // meeting in new combinations. Block 13 gives resonance 0.4 and drive 2.8.
                const auto resonance = (float) (block % 9) / 10.0f;
                const auto drive = 1.0f + (float) (block % 5) * 0.6f;
                reference.setCutoffFrequencyHz (cutoff);
                reference.setResonance (resonance);
                reference.setDrive (drive);
                ladder.setCutoffFrequencyHz (cutoff);
                ladder.setResonance (resonance);
                ladder.setDrive (drive);

                float samples[16];
                for (auto& x : samples)
                    x = noise (random);

                float expected[16];
                // The framework filter works in place, so it gets a copy: expected holds the input
                // before process and the output after it, while samples stays untouched for the
                // ladder's ticks.
                std::copy (std::begin (samples), std::end (samples), std::begin (expected));
                float* channels[] = { expected };
                juce::dsp::AudioBlock<float> audio (channels, 1, 16);
                reference.process (juce::dsp::ProcessContextReplacing<float> (audio));

                for (int i = 0; i < 16; ++i)
                {
                    const auto got = ladder.tick (samples[i]);
                    largest = juce::jmax (largest, std::abs (got - expected[i]));
                    energy += expected[i] * expected[i];
                }
            }

            EXPECT_LT (largest, 1.0e-4f);
            // Two silent filters would also agree, so the reference must have produced some output
            // for the comparison to count.
            EXPECT_GT (energy, 1.0f);
        }
}

// Eight filters stepped in the lanes must each give what the same filter gives alone in a lane
// (whatever its neighbours do, idle lanes included), through ramps that start and end inside a run,
// and stay within the rational saturation's distance of the table filter's tick.
TEST (SynthLadder, EightLanesKeepEachFilterToItself)
{
    using Mode = juce::dsp::LadderFilterMode;
    const Mode modes[] = { Mode::LPF24, Mode::LPF12, Mode::BPF12, Mode::HPF12, Mode::HPF24, Mode::BPF24 };
    constexpr int width = hxv::synthlanes::width, maxRun = hxv::synthlanes::maxRun;

    for (int numFilters = 1; numFilters <= width; ++numFilters)
    {
        SCOPED_TRACE (juce::String (numFilters) + " filters");
        // Three identical sets of filters take the same settings and input: table is stepped by
        // tick, alone goes through the lanes one filter at a time, and grouped shares the lanes.
        std::vector<hxv::SynthLadder> table ((size_t) numFilters), alone ((size_t) numFilters), grouped ((size_t) numFilters);

        for (int k = 0; k < numFilters; ++k)
            for (auto* f : { &table[(size_t) k], &alone[(size_t) k], &grouped[(size_t) k] })
            {
                f->prepare (48000.0);
                // The six modes wrap round, so filter 6 has the mode of filter 0 but a drive of
                // 2.5 instead of 1. A lane that picked up its neighbour's mode or drive would
                // differ from its lone twin.
                f->setMode (modes[k % 6]);
                f->setDrive (1.0f + 0.25f * (float) k);
            }

        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-1.2f, 1.2f);
        float fromTable = 0.0f, fromAlone = 0.0f, energy = 0.0f;

        for (int block = 0; block < 600; ++block)
        {
            // The remainder keeps the run between 1 and maxRun samples, which is what the arrays
            // hold. Block 0 runs a single sample.
            const auto count = 1 + (block * 7) % maxRun;
            float inputs[width][maxRun];

            for (int k = 0; k < numFilters; ++k)
            {
                // Most blocks move the cutoff (a ramp starts); runs of blocks leave it to settle.
                const auto cutoff = block % 200 > 150 ? 900.0f : 120.0f + (float) (((block + k) * 53) % 80) * 110.0f;
                // The integer division holds the resonance for three blocks, and the filters sit
                // two steps apart: block 7 gives filter 2 (2 + 4) / 10 = 0.6.
                const auto resonance = (float) ((block / 3 + 2 * k) % 10) / 10.0f;

                for (auto* f : { &table[(size_t) k], &alone[(size_t) k], &grouped[(size_t) k] })
                {
                    f->setCutoffFrequencyHz (cutoff);
                    f->setResonance (resonance);
                }

                for (int i = 0; i < count; ++i)
                    inputs[k][i] = noise (random);
            }

            // Loads n filters, steps them through the block and stores them back. The store
            // matters because the next block loads the same filters again and must carry on from
            // where this one ended. firstInput is the input row for lane 0, so a lone filter k in
            // lane 0 still reads row k.
            auto runLanes = [&] (hxv::SynthLadder* const* filters, int n, int firstInput, float (*out)[maxRun])
            {
                hxv::SynthLadder::EightLanes lanes;
                lanes.load (filters, n, count);

                for (int i = 0; i < count; ++i)
                {
                    // Lanes from n upwards keep the zeros set here, so idle lanes are fed silence.
                    hxv::synthlanes::Floats in {}, result;
                    for (int k = 0; k < n; ++k)
                        in[k] = inputs[firstInput + k][i];
                    lanes.step (in, result, i);
                    for (int k = 0; k < n; ++k)
                        out[k][i] = result[k];
                }

                lanes.store (filters, n);
            };

            float together[width][maxRun];
            hxv::SynthLadder* filters[width];
            for (int k = 0; k < numFilters; ++k)
                filters[k] = &grouped[(size_t) k];
            runLanes (filters, numFilters, 0, together);

            for (int k = 0; k < numFilters; ++k)
            {
                float single[1][maxRun];
                hxv::SynthLadder* one[] = { &alone[(size_t) k] };
                runLanes (one, 1, k, single);

                for (int i = 0; i < count; ++i)
                {
                    // tick advances the table filter by one sample, so it must be called exactly
                    // once per input to stay in step with the two lane versions.
                    const auto expected = table[(size_t) k].tick (inputs[k][i]);
                    fromTable = juce::jmax (fromTable, std::abs (together[k][i] - expected));
                    fromAlone = juce::jmax (fromAlone, std::abs (together[k][i] - single[0][i]));
                    energy += expected * expected;
                }
            }
        }

        // The same lane code runs in both cases, so not even a rounding difference is allowed. The
        // table filter saturates differently and gets a tolerance below.
        EXPECT_EQ (fromAlone, 0.0f);
        EXPECT_LT (fromTable, 2.0e-3f);
        EXPECT_GT (energy, 1.0f);
    }
}

// The lanes' saturation is tanh within a small error over the table's range, limited beyond it,
// and finite for a NaN (a filter that was fed one recovers instead of staying silent).
TEST (SynthLadder, LaneSaturationFollowsTanh)
{
    float largest = 0.0f;

    // Each pass fills the lanes with neighbouring hundredths: -700 gives -7.00, -6.99 and so on.
    // The sweep ends with a pass starting at 7.00, so both sides of the limit at 5 are covered.
    for (int step = -700; step <= 700; step += 8)
    {
        hxv::synthlanes::Floats x {};
        for (int k = 0; k < hxv::synthlanes::width; ++k)
            x[k] = (float) (step + k) / 100.0f;
        // saturate overwrites its argument, so the input is kept for the expected value. An input
        // of -7 is compared with tanh (-5).
        const auto input = x;
        hxv::synthlanes::saturate (x);

        for (int k = 0; k < hxv::synthlanes::width; ++k)
            largest = juce::jmax (largest, std::abs (x[k] - std::tanh (juce::jlimit (-5.0f, 5.0f, input[k]))));
    }

    EXPECT_LT (largest, 1.2e-4f);

    hxv::synthlanes::Floats bad {};
    // A single lane holds the NaN while the others hold zero, which also shows that it does not
    // spread to lane 0.
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    hxv::synthlanes::saturate (bad);
    EXPECT_TRUE (std::isfinite (bad[3]));
    EXPECT_EQ (bad[0], 0.0f);
}

// The voice loops set their cutoffs side by side: the lanes' exponential and cutoffs must give the
// one-filter forms' bits, for every lane, across the exponential's range and past its limits.
TEST (SynthLadder, LaneCutoffsGiveTheOneFilterFormsBits)
{
    constexpr int width = hxv::synthlanes::width;
    const float starts[] = { -130.0f, -120.0f, -7.3f, -1.0f / 64.0f, -1.0e-6f, 0.0f, 1.0e-6f, 0.99f, 5.5f, 119.99f, 121.0f };
    // Comparing the bits is stricter than comparing floats: 0.0 and -0.0 count as different. The
    // memcpy reads the bits without breaking the aliasing rules.
    auto bitsOf = [] (float x)
    {
        juce::uint32 b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };

    for (const auto start : starts)
        for (const auto spacing : { 0.0f, 1.0f / 128.0f, 0.37f })
        {
            SCOPED_TRACE (juce::String (start) + " by " + juce::String (spacing));
            hxv::synthlanes::Floats x;
            // Spacing 0 puts one value in each lane, while 0.37 spreads them: from 119.99, lane 1
            // already holds 120.36, so one call handles values on both sides of 120.
            for (int k = 0; k < width; ++k)
                x[k] = start + spacing * (float) k;
            const auto input = x;
            hxv::synthlanes::exp2Fast (x);

            for (int k = 0; k < width; ++k)
                EXPECT_EQ (bitsOf (x[k]), bitsOf (hxv::synthdsp::exp2Fast (input[k]))) << "lane " << k;
        }

    // Filters set one by one and side by side ring alike, through new cutoffs and repeated ones.
    for (int numFilters = 1; numFilters <= width; ++numFilters)
    {
        SCOPED_TRACE (juce::String (numFilters) + " filters");
        std::vector<hxv::SynthLadder> alone ((size_t) numFilters), grouped ((size_t) numFilters);
        hxv::SynthLadder* filters[width];

        for (int k = 0; k < numFilters; ++k)
        {
            // Neighbouring filters run at different sample rates, so a cutoff worked out with
            // another lane's rate would be noticed.
            alone[(size_t) k].prepare (k % 2 == 0 ? 48000.0 : 44100.0);
            grouped[(size_t) k].prepare (k % 2 == 0 ? 48000.0 : 44100.0);
            filters[k] = &grouped[(size_t) k];
        }

        for (int block = 0; block < 40; ++block)
        {
            hxv::synthlanes::Floats hz {};
            for (int k = 0; k < numFilters; ++k)
            {
                // Each fourth block sends the whole group to 700 Hz; the others spread the filters
                // from 60 Hz up to at most 15190 Hz. Block 1 gives filter 0 60 + 37 * 170 = 6350
                // Hz.
                hz[k] = block % 4 == 3 ? 700.0f : 60.0f + (float) (((block + 3 * k) * 37) % 90) * 170.0f;
                hxv::SynthLadder::EightLanes::setCutoff (alone[(size_t) k], hz[k]);
            }
            hxv::SynthLadder::EightLanes::setCutoffs (filters, numFilters, hz);

            for (int i = 0; i < 16; ++i)
                for (int k = 0; k < numFilters; ++k)
                {
                    // The input repeats through elevenths between -0.4 and about 0.51, so both
                    // filters of a pair are fed exactly the same value.
                    const auto in = (float) ((i * 7 + k) % 11) / 11.0f - 0.4f;
                    ASSERT_EQ (bitsOf (grouped[(size_t) k].tick (in)), bitsOf (alone[(size_t) k].tick (in)))
                        << "block " << block << ", filter " << k;
                }
        }
    }
}
