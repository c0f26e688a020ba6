#include "instruments/SynthLadder.h"

#include <gtest/gtest.h>

#include <random>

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
