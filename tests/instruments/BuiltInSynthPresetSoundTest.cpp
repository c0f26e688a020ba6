/*
 * Renders presets offline and measures the audio: level, decay after release, pitch, and what
 * becomes of sounding voices when the voice model changes. The first two tests walk the preset
 * table by row and build a new synth for each case, so no voice or override carries over. Notes go
 * in from the render callback, which receives the position of each block.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::render;

TEST (BuiltInSynthPresetSound, EveryPresetPlaysC4BoundedAndFallsSilentAfterRelease)
{
    struct Setting
    {
        double rate;
        int block;
    };
    // The second setting uses a block of 37 frames, which does not divide the render evenly: 88200
    // frames make 2383 whole blocks and 29 frames over.
    const Setting settings[] = { { 48000.0, 512 }, { 44100.0, 37 } };

    for (const auto& setting : settings)
        for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
        {
            const auto& record = hxv::getBuiltInSynthPresetRecord (row);
            SCOPED_TRACE (juce::String (record.id) + " at " + juce::String (setting.rate));
            auto synth = makeSynth (record.id, setting.rate, setting.block);
            const auto length = (int) (2.0 * setting.rate);
            const auto audio = render (*synth, length, 2, setting.block,
                                       [&] (int at)
                                       {
                                           if (at == 0)
                                               synth->noteOn (60, 0.8f);
                                       });

            EXPECT_TRUE (synthtest::allFinite (audio));
            EXPECT_LE (synthtest::peak (audio), 1.0f);
            // The level is taken over the whole two seconds, so a preset that decays quickly still
            // has to pass it on average.
            EXPECT_GT (audio.getRMSLevel (0, 0, length), 0.002f) << "not silent";

            synth->noteOff (60);
            // Plucked presets get longer to ring out. A negative result below means that voices
            // were still sounding at the limit.
            const auto maxSeconds = record.voiceModel() == hxv::pluckModel ? 8.0 : 5.0;
            EXPECT_GE (synthtest::renderUntilSilent (*synth, maxSeconds, setting.rate), 0.0)
                << "every voice has ended";
        }
}

TEST (BuiltInSynthPresetSound, SustainedNotesOfThePitchedModelsSoundAtTheirKey)
{
    // Rows of the FM-Tine, Pluck and Ensemble models; vibrato and drift are switched off, and the
    // second oscillator and the breath noise of the Ensemble rows, so only the first oscillator's
    // fixed detune remains. The bell row is inharmonic: its carrier partial is the note.
    for (int row = 9; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);

        // The loop runs from row 9 to the end of the table, so drum rows in that range have to be
        // passed over; they have no key to measure.
        if (record.voiceModel() == hxv::drumsModel)
            continue;

        for (const auto note : { 45, 60, 69 })
        {
            SCOPED_TRACE (juce::String (record.id) + " note " + juce::String (note));
            auto synth = makeSynth (record.id);
            synth->setParamOverride (26, 0.0f);
            synth->setParamOverride (28, 0.0f);
            const auto ensemble = record.voiceModel() == hxv::ensembleModel;

            if (ensemble)
            {
                synth->setParamOverride (4, 0.0f);
                synth->setParamOverride (52, 0.0f);
            }

            const auto audio = render (*synth, 48000, 2, 512,
                                       [&] (int at)
                                       {
                                           if (at == 0)
                                               synth->noteOn (note, 0.8f);
                                       });

            const auto bell = juce::String (record.id) == "studio:crystal_dx_bell";
            // Both measurements start 19200 frames in, past the attack. The bell is measured at
            // one partial, over a window twice as long, because its spectrum has no common
            // fundamental to find.
            const auto hz = bell ? synthtest::measurePartial (audio, 19200, 19200, synthtest::noteHz (note))
                                 : synthtest::measureFundamental (audio, 19200, 9600, synthtest::noteHz (note));
            // A result of 0 means no pitch was found. The test stops here, since cents are a
            // logarithm of a frequency ratio and mean nothing for 0 Hz.
            ASSERT_GT (hz, 0.0);
            // Ensemble rows are expected at their own detune instead of the exact key: a record
            // with -4 cents must measure between -9 and +1.
            const auto detune = ensemble ? (double) record.osc1DetuneCents : 0.0;
            EXPECT_NEAR (synthtest::centsBetween (hz, synthtest::noteHz (note)), detune, 5.0);
        }
    }
}

TEST (BuiltInSynthPresetSound, AChangeOfModelClearsTheSoundingVoices)
{
    auto synth = makeSynth ("analog:warm_analog_pad");
    synth->noteOn (60, 0.8f);
    synth->noteOn (64, 0.8f);
    render (*synth, 4800);
    ASSERT_EQ (synth->getActiveVoiceCount(), 2);

    // The FM piano would ring for seconds; its new record takes over at the next block and the pad's
    // voices are gone at once.
    ASSERT_TRUE (synth->loadPreset ("studio:rhodes_mk1", false));
    render (*synth, 64);
    EXPECT_EQ (synth->getActiveVoiceCount(), 0);

    // The cleared synth must still take notes. The level is read from the second half of the
    // render, after the attack.
    synth->noteOn (60, 0.8f);
    const auto audio = render (*synth, 4800);
    EXPECT_EQ (synth->getActiveVoiceCount(), 1);
    EXPECT_GT (synthtest::rms (audio, 0, 2400, 2400), 0.001f);
}
