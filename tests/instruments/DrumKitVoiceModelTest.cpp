/*
 * Strikes notes on drum-kit synths and judges the rendered audio by its level in short windows, by
 * its pitch from zero crossings, or by sample-for-sample equality. Tests build a kit with dryKit
 * or makeSynth, put settings records and overrides in before the first strike, then usually call
 * hit, which returns the stereo render. Where two renders are compared, each comes from its own
 * synth, so no earlier strike is still ringing in either.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::rate;
using synthtest::render;

namespace
{
constexpr auto electronicKit = "studio:gm_808_drum_kit";
constexpr auto acousticKit = "studio:gm_acoustic_drum_kit";

int samples (double seconds) { return (int) std::lround (seconds * rate); }

/** A kit with the output stage linear and no reverb, so the voices alone are heard. */
std::unique_ptr<hxv::BuiltInSynth> dryKit (const char* id)
{
    auto synth = makeSynth (id);
    synth->setMacro (2, 0.0f);
    synth->setMacro (7, 0.0f);
    return synth;
}

juce::AudioBuffer<float> hit (hxv::BuiltInSynth& synth, int note, double seconds, float velocity = 0.9f)
{
    // The callback is given the position where each 512-sample block starts, so the note is struck
    // once, at the very beginning.
    return render (synth, samples (seconds), 2, 512,
                   [&] (int at)
                   {
                       if (at == 0)
                           synth.noteOn (note, velocity);
                   });
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Equality is exact, with no tolerance. The loop runs over two channels and the length of a,
    // so both buffers must be stereo and b at least as long as a.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;

    return true;
}
} // namespace

TEST (DrumKitVoiceModel, NotesOutsideTheKitFoldIntoIt)
{
    // Folding moves a note by whole octaves into 36..47: 100 - 60 = 40, 20 + 24 = 44, 127 - 84 =
    // 43, 0 + 36 = 36 and 83 - 36 = 47.
    const std::pair<int, int> cases[] = { { 100, 40 }, { 20, 44 }, { 127, 43 }, { 0, 36 }, { 83, 47 } };

    for (const auto& [note, playsAs] : cases)
    {
        SCOPED_TRACE (note);
        auto a = makeSynth (electronicKit);
        auto b = makeSynth (electronicKit);
        const auto folded = hit (*a, note, 0.3);
        const auto direct = hit (*b, playsAs, 0.3);
        // Two silent renders would also be equal, so the folded note must first be heard.
        EXPECT_GT (synthtest::peak (folded), 0.01f);
        EXPECT_TRUE (sameAudio (folded, direct));
    }

    auto a = makeSynth (electronicKit);
    auto b = makeSynth (electronicKit);
    EXPECT_FALSE (sameAudio (hit (*a, 40, 0.3), hit (*b, 38, 0.3))) << "the two snares differ";
}

TEST (DrumKitVoiceModel, AClapLasts055SecondsTimesItsDecayScaleAboveOne)
{
    const std::pair<float, double> cases[] = { { 1.0f, 0.55 }, { 2.0f, 1.1 } };

    for (const auto& [decayScale, seconds] : cases)
    {
        SCOPED_TRACE (decayScale);
        auto synth = dryKit (electronicKit);
        hxv::DrumVoiceSettings clap;
        clap.decayScale = decayScale;
        synth->setDrumVoiceSettings (2, clap);
        const auto audio = hit (*synth, 39, 1.6);
        const auto level = synthtest::peak (audio);

        // For the 0.55 s clap this window covers 0.51 to 0.54 s and the next one 0.61 to 0.71 s.
        // At scale 2 they move to 1.06 and 1.16 s, still inside the 1.6 s render. Both limits are
        // relative to the clap's own peak.
        EXPECT_GT (synthtest::rms (audio, 0, samples (seconds - 0.04), samples (0.03)), 1.0e-4f * level)
            << "still sounding just before the end";
        EXPECT_LT (synthtest::rms (audio, 0, samples (seconds + 0.06), samples (0.1)), 1.0e-6f * level)
            << "gone just after it";
    }
}

TEST (DrumKitVoiceModel, AClosedOrPedalHatCutsTheOpenHat)
{
    const auto cutAt = samples (0.1);
    auto openAlone = dryKit (electronicKit);
    const auto ringing = hit (*openAlone, 46, 0.3);

    for (const auto closing : { 42, 44 })
    {
        SCOPED_TRACE (closing);
        auto synth = dryKit (electronicKit);
        const auto audio = render (*synth, samples (0.3), 2, 512,
                                   [&] (int at)
                                   {
                                       if (at == 0)
                                           synth->noteOn (46, 0.9f);
                                       // Notes can start only on a block boundary, so the cut is
                                       // rounded down to one. At 48 kHz, 4800 / 512 gives 9, and
                                       // the closing hat falls at sample 4608.
                                       if (at == 512 * (cutAt / 512))
                                           synth->noteOn (closing, 0.9f);
                                   });

        // The closed and pedal hats fade within about 12 ms and 25 ms; the open one, unchoked, rings on.
        const auto windowStart = 512 * (cutAt / 512) + samples (closing == 42 ? 0.04 : 0.08);
        const auto after = synthtest::rms (audio, 0, windowStart, samples (0.05));
        const auto unchoked = synthtest::rms (ringing, 0, windowStart, samples (0.05));
        EXPECT_GT (unchoked, 0.005f);
        EXPECT_LT (after, 0.02f * unchoked);
    }
}

TEST (DrumKitVoiceModel, AKickRecordWithModelZeroMakesOnlyTheKicksOfTheAcousticKitElectronic)
{
    auto kickPitch = [] (hxv::BuiltInSynth& synth, int note)
    {
        const auto audio = hit (synth, note, 0.3);
        // Measuring starts 0.12 s after the strike and spans 0.16 s, which holds about 8.6 cycles
        // at 54 Hz.
        const auto crossings = synthtest::upwardCrossings (audio, samples (0.12), samples (0.28));
        // N crossings enclose N - 1 periods, so the mean frequency is (N - 1) * rate / distance.
        // Fewer than three give 0, which fails the pitch checks instead of dividing by a zero
        // distance.
        return crossings.size() < 3 ? 0.0 : rate * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
    };

    auto acoustic = dryKit (acousticKit);
    auto electronic = dryKit (acousticKit);
    hxv::DrumVoiceSettings kick;
    kick.model = 0;
    electronic->setDrumVoiceSettings (0, kick);

    EXPECT_NEAR (kickPitch (*acoustic, 36), 54.0, 2.0) << "the acoustic kick of note 36";
    EXPECT_NEAR (kickPitch (*electronic, 36), 47.0, 2.0) << "the electronic one";
    EXPECT_NEAR (kickPitch (*electronic, 35), 44.0, 2.0);

    auto plain = dryKit (acousticKit);
    auto withKickRecord = dryKit (acousticKit);
    withKickRecord->setDrumVoiceSettings (0, kick);
    EXPECT_TRUE (sameAudio (hit (*plain, 38, 0.3), hit (*withKickRecord, 38, 0.3))) << "the snare stays acoustic";
}

TEST (DrumKitVoiceModel, SettingsRecordsPlaceTuneAndLevelTheirPieces)
{
    // A record with pan 0.5 places the piece there whatever the spread; levelDb scales it.
    auto placed = dryKit (electronicKit);
    hxv::DrumVoiceSettings tom;
    tom.pan = 0.5f;
    tom.levelDb = -6.0f;
    placed->setDrumVoiceSettings (4, tom);
    // Full spread is set so that a piece still following it would miss the expected balance.
    placed->setParamOverride (30, 1.0f);
    const auto audio = hit (*placed, 45, 0.4);
    const auto left = synthtest::rms (audio, 0, 0, audio.getNumSamples());
    const auto right = synthtest::rms (audio, 1, 0, audio.getNumSamples());
    // Equal-power panning maps -1..1 to an angle of 0..90 degrees. Pan 0.5 gives 1.5 * 45 = 67.5
    // degrees, so left / right should be 0.383 / 0.924, about 0.41.
    const auto angle = 1.5f * juce::MathConstants<float>::pi * 0.25f;
    EXPECT_NEAR (left / right, std::cos (angle) / std::sin (angle), 0.02f);

    auto neutral = dryKit (electronicKit);
    const auto reference = hit (*neutral, 45, 0.4);
    // The root of the summed squares does not depend on an equal-power pan, so the placed tom can
    // be compared with the neutral one by level alone; -6 dB is a factor of about 0.5.
    const auto total = [] (const juce::AudioBuffer<float>& b)
    { return std::hypot (synthtest::rms (b, 0, 0, b.getNumSamples()), synthtest::rms (b, 1, 0, b.getNumSamples())); };
    EXPECT_NEAR (total (audio) / total (reference), juce::Decibels::decibelsToGain (-6.0f), 0.05f);

    // Notes 37, 56 and 75 follow the "cym" record.
    for (const auto note : { 37, 56, 75 })
    {
        SCOPED_TRACE (note);
        auto quiet = dryKit (electronicKit);
        hxv::DrumVoiceSettings cym;
        // -24 dB is a factor of about 0.063, which leaves room below the 0.1 limit.
        cym.levelDb = -24.0f;
        quiet->setDrumVoiceSettings (5, cym);
        auto loud = dryKit (electronicKit);
        EXPECT_LT (synthtest::peak (hit (*quiet, note, 0.2)), 0.1f * synthtest::peak (hit (*loud, note, 0.2)));
    }
}

TEST (DrumKitVoiceModel, TwelveVoicesSoundAndNoteOffsAreIgnored)
{
    auto synth = makeSynth (electronicKit);
    // Twelve different pieces, with the closed hat 42 before the open hat 46, because a closed hat
    // struck later would cut the open one.
    const int notes[] = { 36, 38, 42, 46, 49, 51, 57, 41, 43, 45, 47, 50 };

    for (const auto note : notes)
        synth->noteOn (note, 0.8f);

    render (*synth, 64);
    EXPECT_EQ (synth->getActiveVoiceCount(), 12);

    for (const auto note : notes)
        synth->noteOff (note);

    render (*synth, 64);
    EXPECT_EQ (synth->getActiveVoiceCount(), 12);
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 10.0), 0.0) << "the crash rings longest, about 9 s";
}
