#include "instruments/SynthLadder.h"

#include <gtest/gtest.h>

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
            juce::dsp::LadderFilter<float> reference;
            reference.prepare ({ rate, 64, 1 });
            reference.setMode (mode);
            reference.reset();
            hxv::SynthLadder ladder;
            ladder.prepare (rate);
            ladder.setMode (mode);
            ladder.reset();

            std::mt19937 random (7);
            std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
            auto largest = 0.0f, energy = 0.0f;

            for (int block = 0; block < 400; ++block)
            {
                // Cutoff, resonance and drive move every block, so the smoothing is compared too.
                const auto cutoff = 80.0f + (float) ((block * 37) % 100) * 90.0f;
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
            EXPECT_GT (energy, 1.0f);
        }
}

// Filters stepped side by side (one to twelve, so one to three vectors, full and part full) must
// give each filter the samples it gives when it runs alone, through ramps that start and end.
TEST (SynthLadder, SideBySideGivesEachFilterWhatItGivesAlone)
{
    using Mode = juce::dsp::LadderFilterMode;
    const Mode modes[] = { Mode::LPF24, Mode::LPF12, Mode::BPF12, Mode::HPF12, Mode::HPF24, Mode::BPF24 };

    for (int numFilters = 1; numFilters <= hxv::SynthLadder::maxSideBySide; ++numFilters)
    {
        SCOPED_TRACE (juce::String (numFilters) + " filters");
        std::vector<hxv::SynthLadder> alone ((size_t) numFilters), grouped ((size_t) numFilters);

        for (int k = 0; k < numFilters; ++k)
            for (auto* f : { &alone[(size_t) k], &grouped[(size_t) k] })
            {
                f->prepare (48000.0);
                f->setMode (modes[k % 6]);
                f->setDrive (1.0f + 0.25f * (float) k);
            }

        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-1.2f, 1.2f);
        float largest = 0.0f;

        for (int block = 0; block < 300; ++block)
        {
            const auto count = 1 + (block * 7) % hxv::SynthLadder::maxRun;
            float inputs[hxv::SynthLadder::maxSideBySide][hxv::SynthLadder::maxRun];
            hxv::SynthLadder* filters[hxv::SynthLadder::maxSideBySide];
            float* io[hxv::SynthLadder::maxSideBySide];

            for (int k = 0; k < numFilters; ++k)
            {
                // Most blocks move the cutoff (a ramp starts); some leave it to settle.
                const auto cutoff = block % 5 == 4 ? 900.0f : 120.0f + (float) (((block + k) * 53) % 80) * 110.0f;
                const auto resonance = (float) ((block + 2 * k) % 10) / 10.0f;

                for (auto* f : { &alone[(size_t) k], &grouped[(size_t) k] })
                {
                    f->setCutoffFrequencyHz (cutoff);
                    f->setResonance (resonance);
                }

                for (int i = 0; i < count; ++i)
                    inputs[k][i] = noise (random);

                filters[k] = &grouped[(size_t) k];
                io[k] = inputs[k];
            }

            float expected[hxv::SynthLadder::maxSideBySide][hxv::SynthLadder::maxRun];

            for (int k = 0; k < numFilters; ++k)
                for (int i = 0; i < count; ++i)
                    expected[k][i] = alone[(size_t) k].tick (inputs[k][i]);

            hxv::SynthLadder::processSideBySide (filters, numFilters, io, count);

            for (int k = 0; k < numFilters; ++k)
                for (int i = 0; i < count; ++i)
                    largest = juce::jmax (largest, std::abs (inputs[k][i] - expected[k][i]));
        }

        EXPECT_LT (largest, 1.0e-6f);
    }
}
