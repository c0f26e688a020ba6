/*
 * Plays presets 0 to 8 through whole synths and judges the audio by measurement, not by stored
 * figures. The first test checks level and release at several rates and block sizes, the second
 * the pitch of a held note, the third the pitch fall at the start of one preset. The render
 * callback gets the first sample index of each block, so notes are struck only at 0; otherwise
 * each block would strike them again.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::render;

TEST (AnalogVoiceModel, EveryAnalogPresetSoundsBoundedAndEnds)
{
    struct Setting
    {
        double rate;
        int block;
    };
    // Blocks of one sample, of an odd size and of a usual size, each at another rate.
    const Setting settings[] = { { 44100.0, 1 }, { 48000.0, 37 }, { 96000.0, 512 } };

    for (const auto& setting : settings)
        for (int row = 0; row <= 8; ++row)
        {
            const auto id = hxv::getBuiltInSynthPresetRecord (row).id;
            SCOPED_TRACE (juce::String (id) + " at " + juce::String (setting.rate) + "/" + juce::String (setting.block));
            auto synth = makeSynth (id, setting.rate, setting.block);
            const auto length = (int) (2.0 * setting.rate);
            const auto audio = render (*synth, length, 2, setting.block,
                                       [&] (int at)
                                       {
                                           if (at == 0)
                                               synth->noteOn (60, 0.8f);
                                       });

            EXPECT_TRUE (synthtest::allFinite (audio));
            EXPECT_LE (synthtest::peak (audio), 1.0f);
            // Only the second half, from 1 s to 2 s, is measured, so the attack cannot carry the
            // check.
            EXPECT_GT (audio.getRMSLevel (0, length / 2, length / 2), 0.003f) << "the held note sounds";

            synth->noteOff (60);
            EXPECT_GE (synthtest::renderUntilSilent (*synth, 5.0, setting.rate), 0.0);
        }
}

TEST (AnalogVoiceModel, ASustainedNoteSoundsAtItsKey)
{
    for (int row = 0; row <= 8; ++row)
        for (const auto note : { 36, 60, 76 })
        {
            const auto id = hxv::getBuiltInSynthPresetRecord (row).id;
            SCOPED_TRACE (juce::String (id) + " note " + juce::String (note));
            auto synth = makeSynth (id);
            synth->setParamOverride (26, 0.0f); // no vibrato
            synth->setParamOverride (28, 0.0f); // no drift
            synth->setParamOverride (4, 0.0f);  // oscillator 1 alone, at its own fixed detune
            const auto audio = render (*synth, 48000, 2, 512,
                                       [&] (int at)
                                       {
                                           if (at == 0)
                                               synth->noteOn (note, 0.8f);
                                       });

            // A strong sub sine an octave down is the fundamental of such a sound.
            const auto& record = hxv::getBuiltInSynthPresetRecord (row);
            const auto fundamental = record.subSineMix > 0.1f ? note - 12 : note;
            // Measuring starts at sample 24000, past the onset. With a strong sub sine, note 60 is
            // looked for at 48, and oscillator 1's detune is then left out of the expected pitch.
            const auto hz = synthtest::measureFundamental (audio, 24000, 12000, synthtest::noteHz (fundamental));
            ASSERT_GT (hz, 0.0);
            const auto detune = record.subSineMix > 0.1f ? 0.0 : (double) record.osc1DetuneCents;
            EXPECT_NEAR (synthtest::centsBetween (hz, synthtest::noteHz (fundamental)), detune, 5.0);
        }
}

TEST (AnalogVoiceModel, The808StartsThirteenSemitonesHighAndFallsWithAn11msTimeConstant)
{
    auto synth = makeSynth ("studio:808_sub_glide");
    synth->setMacro (2, 0.0f);            // no output saturation, which would move the zero crossings
    synth->setParamOverride (4, 0.0f);    // oscillator 1 alone: a sine
    synth->setParamOverride (11, 20000.0f);
    const auto note = 52;
    const auto audio = render (*synth, 4800, 2, 512,
                               [&] (int at)
                               {
                                   if (at == 0)
                                       synth->noteOn (note, 1.0f);
                               });

    const auto crossings = synthtest::upwardCrossings (audio, 0, 4800);
    ASSERT_GT (crossings.size(), 8u);
    const auto baseHz = synthtest::noteHz (note);
    auto checked = 0;

    for (size_t k = 0; k + 1 < crossings.size(); ++k)
    {
        // Each pair of crossings spans one period, so its pitch is placed at the middle of that
        // period. At 48 kHz, 200 samples give 240 Hz, about 6.5 semitones above note 52 (164.8
        // Hz).
        const auto seconds = 0.5 * (crossings[k] + crossings[k + 1]) / synthtest::rate;
        const auto hz = synthtest::rate / (crossings[k + 1] - crossings[k]);
        const auto semitones = 12.0 * std::log2 (hz / baseHz);
        // After 11 ms the rise has fallen to 13 / e, about 4.8 semitones, where the tolerance is
        // about 0.8.
        const auto expected = 13.0 * std::exp (-seconds / 0.011);

        if (seconds > 0.004 && seconds < 0.04)
        {
            SCOPED_TRACE (seconds);
            EXPECT_NEAR (semitones, expected, 0.25 + 0.12 * expected);
            ++checked;
        }
    }

    // Without this count the test would pass even if no period fell inside the time window.
    EXPECT_GE (checked, 4);
}
