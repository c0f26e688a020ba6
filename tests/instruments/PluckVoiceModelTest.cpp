#include "support/SampleHash.h"
#include "SynthTestSupport.h"
#include "instruments/BuiltInSynthParams.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::render;

namespace
{
constexpr auto guitar = "studio:acoustic_guitar";

/** Plucks after a short wait, so macro changes have settled into the effective macros. */
juce::AudioBuffer<float> pluck (hxv::BuiltInSynth& synth, int note, int length)
{
    render (synth, 9600);
    return render (synth, length, 2, 512,
                   [&] (int at)
                   {
                       if (at == 0)
                           synth.noteOn (note, 0.8f);
                   });
}
} // namespace

TEST (PluckVoiceModel, TheLowestStringsFitTheLineAndSoundInTune)
{
    // MIDI 24 at 44.1 kHz needs a loop of about 1348 samples, inside the 4096-sample line.
    struct Case
    {
        const char* preset;
        int note;
        double rate;
    };
    const Case cases[] = { { "studio:upright_acoustic_bass", 24, 44100.0 }, { "studio:upright_acoustic_bass", 28, 48000.0 },
                           { guitar, 40, 48000.0 },  { guitar, 52, 96000.0 }, { "studio:ethiopian_krar", 64, 48000.0 },
                           { "studio:concert_harp", 76, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " note " + juce::String (c.note) + " at " + juce::String (c.rate));
        auto synth = makeSynth (c.preset, c.rate);
        const auto audio = pluck (*synth, c.note, (int) (1.5 * c.rate));
        const auto expected = synthtest::noteHz (c.note);
        const auto hz = synthtest::measureFundamental (audio, (int) (0.3 * c.rate), (int) (0.9 * c.rate), expected, c.rate);
        ASSERT_GT (hz, 0.0);
        EXPECT_NEAR (synthtest::centsBetween (hz, expected), 0.0, 5.0);
        EXPECT_NEAR (c.rate / hz, c.rate / expected, c.rate / expected * 0.003);
    }
}

TEST (PluckVoiceModel, TheAttackMacroRampsTheStringIn)
{
    // Two strings plucked alike; only the attack macro differs, so their ratio is the ramp.
    // With the drive macro at 0 the output stage is linear, so the ratio is not bent by the clipper.
    auto slow = makeSynth (guitar);
    slow->setMacro (3, 0.5f);
    slow->setMacro (2, 0.0f);
    auto fast = makeSynth (guitar);
    fast->setMacro (3, 0.05f);
    fast->setMacro (2, 0.0f);
    const auto ramped = pluck (*slow, 57, 4800);
    const auto plain = pluck (*fast, 57, 4800);

    const auto ratioAt = [&] (double seconds)
    {
        const auto start = (int) (seconds * synthtest::rate) - 48;
        return synthtest::rms (ramped, 0, start, 96) / synthtest::rms (plain, 0, start, 96);
    };

    EXPECT_NEAR (ratioAt (0.01325), 0.5, 0.08) << "half way through 26.5 ms";
    EXPECT_NEAR (ratioAt (0.0053), 0.2, 0.06);
    EXPECT_NEAR (ratioAt (0.04), 1.0, 0.03) << "complete after the ramp";
}

TEST (PluckVoiceModel, AReleasedStringDecaysInItsReleaseTime)
{
    auto synth = makeSynth (guitar);
    synth->setMacro (7, 0.0f); // no reverb tail over the string's own decay
    const auto rate = synthtest::rate;
    const auto releaseAt = 512 * 40;
    const auto audio = render (*synth, (int) rate, 2, 512,
                               [&] (int at)
                               {
                                   if (at == 0)
                                       synth->noteOn (52, 0.8f);
                                   if (at == releaseAt)
                                       synth->noteOff (52);
                               });

    // The guitar's release T60 is 0.14 s: 60 dB in 0.14 s is about 21 dB in 50 ms.
    const auto before = synthtest::rms (audio, 0, releaseAt - 2400, 2400);
    const auto later = synthtest::rms (audio, 0, releaseAt + 2400, 2400);
    const auto dropDb = juce::Decibels::gainToDecibels (later / before);
    EXPECT_NEAR (dropDb, -60.0 * 0.05 / 0.14, 7.0);
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 2.0), 0.0);
}

TEST (PluckVoiceModel, OnlyEightVoicesSoundAndEachEndsWithinEightSeconds)
{
    auto synth = makeSynth ("studio:concert_harp");
    juce::AudioBuffer<float> out (2, 512);
    auto most = 0;

    for (int i = 0; i < 12; ++i)
    {
        synth->noteOn (48 + 2 * i, 0.9f);
        out.clear();
        synth->render (out, 0, 512);
        most = juce::jmax (most, synth->getActiveVoiceCount());
    }

    EXPECT_EQ (most, 8) << "voices 8..11 own no string";

    // Held keys do not keep a string sounding past eight seconds.
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 8.2), 0.0);
}

TEST (PluckVoiceModel, MovedBodySettingsRenderToTheBit)
{
    // A chord on every beat while the first body's frequency and gain and the macro that scales both
    // bodies move between the chords and under a held one, and the track goes to another model and
    // back: each body must sound as if set afresh from its figures every time.
    constexpr int beat = 24000;
    auto synth = makeSynth (guitar);
    auto key = [] (int v) { return 40 + (v * 5) % 36; };

    const auto audio = render (*synth, 6 * beat, 2, 512,
                               [&] (int first)
                               {
                                   // Each step falls in the first block that starts at or after its time.
                                   const auto inBeat = first % beat;
                                   const auto beats = first / beat;
                                   auto at = [inBeat] (int offset) { return inBeat >= offset && inBeat < offset + 512; };

                                   if (at (0))
                                   {
                                       if (beats == 3)
                                           synth->loadPreset ("analog:warm_analog_pad", true);
                                       if (beats == 4)
                                           synth->loadPreset (guitar, true);
                                       if (beats == 2 || beats == 5)
                                           synth->setMacro (1, 0.15f * (float) beats);

                                       for (int v = 0; v < 8; ++v)
                                           synth->noteOn (key (v), 0.7f);
                                   }

                                   // The frequency and the gain move apart, each under a held chord.
                                   if (at (512 * 20) && beats % 2 == 0)
                                       synth->setParamOverride (hxv::wgBody1HzParam, 120.0f + 60.0f * (float) beats);
                                   if (at (512 * 20) && beats % 2 == 1)
                                       synth->setParamOverride (hxv::wgBody1DbParam, beats == 1 ? 6.0f : -4.0f);

                                   if (at (512 * 40))
                                       for (int v = 0; v < 8; ++v)
                                           synth->noteOff (key (v));
                               });

    // Taken from the renders before the bodies kept their last coefficients.
    EXPECT_EQ (testsupport::sampleBitsHash (audio), 0x399091d5f39d00f5ull);
}

