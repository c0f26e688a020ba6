#include "SynthTestSupport.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::rate;
using synthtest::render;

namespace
{
int samples (double seconds) { return (int) std::lround (seconds * rate); }

/** The flute with only its breath noise sounding and a linear output. */
juce::AudioBuffer<float> breathOnly (float breathMix)
{
    auto synth = makeSynth ("studio:airy_flute_washint");
    synth->setParamOverride (1, 0.0f);
    synth->setParamOverride (4, 0.0f);
    synth->setParamOverride (52, breathMix);
    synth->setMacro (2, 0.0f);
    return render (*synth, samples (0.6), 2, 512,
                   [&] (int at)
                   {
                       if (at == 0)
                           synth->noteOn (67, 0.8f);
                   });
}
} // namespace

TEST (EnsembleVoiceModel, TheFluteStartsWithABreathBurstOfAbout80ms)
{
    // Above 0.12 the breath is raised by 1.2 exp (-t / 80 ms) + 1; below it, not at all. Both renders
    // draw the same noise, so their ratio, scaled by the two levels, is that burst.
    const auto burst = breathOnly (0.24f);
    const auto steady = breathOnly (0.11f);

    const auto burstAt = [&] (double seconds)
    {
        const auto start = samples (seconds) - 240;
        return synthtest::rms (burst, 0, start, 480) / synthtest::rms (steady, 0, start, 480) * (0.11 / 0.24);
    };

    EXPECT_NEAR (burstAt (0.02), 1.0 + 1.2 * std::exp (-0.02 / 0.08), 0.15);
    EXPECT_NEAR (burstAt (0.08), 1.0 + 1.2 * std::exp (-1.0), 0.1);
    EXPECT_NEAR (burstAt (0.45), 1.0, 0.05) << "gone after a few hundred ms";
}

TEST (EnsembleVoiceModel, OneVoiceIsWideEvenWithoutSpread)
{
    // Chorus and reverb off, spread 0: only the formant weighting tells the sides apart, and an
    // Analog voice under the same settings is exactly centred.
    const std::pair<const char*, bool> cases[] = { { "studio:warm_string_ensemble", true },
                                                   { "studio:vocal_choir_pad", true },
                                                   { "analog:warm_analog_pad", false } };

    for (const auto& [preset, wide] : cases)
    {
        SCOPED_TRACE (preset);
        auto synth = makeSynth (preset);
        synth->setParamOverride (30, 0.0f);
        synth->setParamOverride (31, 0.0f);
        synth->setMacro (7, 0.0f);
        const auto audio = render (*synth, samples (1.0), 2, 512,
                                   [&] (int at)
                                   {
                                       if (at == 0)
                                           synth->noteOn (60, 0.8f);
                                   });

        double side = 0.0, mid = 0.0;

        for (int i = samples (0.5); i < audio.getNumSamples(); ++i)
        {
            const auto l = audio.getSample (0, i), r = audio.getSample (1, i);
            side += (l - r) * (l - r);
            mid += (l + r) * (l + r);
        }

        ASSERT_GT (mid, 1.0e-3);
        if (wide)
        {
            EXPECT_GT (side / mid, 1.0e-3);
        }
        else
        {
            EXPECT_EQ (side, 0.0);
        }
    }
}

TEST (EnsembleVoiceModel, TheFilterEnvelopeLiftsTheFormants)
{
    // A long filter attack with sustain 1 sweeps the envelope from 0 to 1: the formants climb by
    // formantEnvShift octaves, so the spectral centre rises.
    auto synth = makeSynth ("studio:section_brass_horns");
    synth->setParamOverride (21, 1.5f); // filter attack
    synth->setParamOverride (23, 1.0f); // filter sustain
    synth->setParamOverride (31, 0.0f);
    synth->setMacro (7, 0.0f);
    const auto audio = render (*synth, samples (2.0), 2, 512,
                               [&] (int at)
                               {
                                   if (at == 0)
                                       synth->noteOn (48, 0.8f);
                               });

    const auto centre = [&] (double seconds)
    {
        double weighted = 0.0, total = 0.0;

        for (int harmonic = 1; harmonic <= 40; ++harmonic)
        {
            const auto hz = harmonic * synthtest::noteHz (48);
            const auto a = synthtest::toneAmplitude (audio, 0, samples (seconds), samples (0.1), hz);
            weighted += a * hz;
            total += a;
        }

        return weighted / total;
    };

    EXPECT_GT (centre (1.7) / centre (0.3), 1.04);
}
