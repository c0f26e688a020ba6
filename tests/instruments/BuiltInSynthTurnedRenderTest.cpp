#include "support/SampleHash.h"
#include "SynthTestSupport.h"
#include "instruments/BuiltInSynthParams.h"
#include "instruments/BuiltInSynthVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The live benches' song (an 8-note chord on every beat, let go before the next) with the controls a
// player turns: a macro well away from the preset's default, the brightness controller swept, and
// blocks whose lengths are no multiple of the voices' sub-blocks or the master chain's chunk. The
// render's bits must stay what they were when the hashes were taken, in both builds of the voice
// loops: these reach the output stage's saturation with its sub protection, the reverb at a long
// decay, and the voices' settings as they follow the controls.
namespace
{
constexpr int beat = 24000; // 120 BPM at 48 kHz

struct TurnedCase
{
    const char* preset;
    int macro;
    float macroValue;
    int blockSize;
    std::uint64_t hash;
};

// Taken from the renders before the voice loops and the master chain were last reworked for speed.
const TurnedCase turnedCases[] = {
    { "analog:moog_sub_bass", 2, 0.95f, 37, 0xa1fa4447c6e88b5dull },
    { "analog:warm_analog_pad", 7, 1.0f, 100, 0x2ddd1c1ac4294f0cull },
    { "studio:wurlitzer_200a", 2, 0.8f, 37, 0x1bb7105afc5b70b1ull },
    { "studio:crystal_dx_bell", 0, 0.9f, 100, 0xaf10da6187ddbec8ull },
    { "studio:concert_harp", 0, 0.1f, 37, 0xd6defe95fc2253e8ull },
    { "studio:acoustic_guitar", 4, 0.9f, 100, 0x1c8f65b04ce90aebull },
    { "studio:vocal_choir_pad", 0, 0.9f, 37, 0x1a2d049861d71a43ull },
    { "studio:section_brass_horns", 7, 0.9f, 100, 0x0a7b872992a56a5eull },
};

std::uint64_t turnedRenderHash (const TurnedCase& turned)
{
    auto synth = synthtest::makeSynth (turned.preset, synthtest::rate, turned.blockSize);
    synth->setMacro (turned.macro, turned.macroValue);
    auto key = [] (int v) { return 40 + (v * 5) % 36; };
    const auto block = turned.blockSize;
    int played = 0;

    const auto buffer = synthtest::render (*synth, 3 * beat, 2, block,
                                           [&] (int first)
                                           {
                                               synth->sendController (74, (first / block * 5) % 128);
                                               // The chord goes in with the block its beat falls in.
                                               if (first / beat >= played && first % beat < beat * 11 / 12)
                                               {
                                                   played = first / beat + 1;
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOn (key (v), 0.7f);
                                               }
                                               const auto inBeat = first % beat;
                                               if (inBeat >= beat * 11 / 12 - block && inBeat < beat * 11 / 12)
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOff (key (v));
                                           });
    return testsupport::sampleBitsHash (buffer);
}

struct MovedCase
{
    const char* preset;
    const char* param;
    float value;
    std::uint64_t hash;
};

// Each parameter feeds what the model works out once per chunk. Taken from the renders before the
// models kept those figures from chunk to chunk.
const MovedCase movedCases[] = {
    { "analog:warm_analog_pad", "filterResonance", 0.7f, 0x406ea768d7e1727eull },
    { "studio:rhodes_mk1", "fmFeedback", 0.6f, 0xcb872d726fbc3697ull },
    { "studio:vocal_choir_pad", "formantBreathMix", 0.5f, 0x64d0a7633bfc7c88ull },
    { "studio:acoustic_guitar", "wgBuzzMix", 0.3f, 0x7c10c30755120e23ull },
};

/** The song with a deep parameter set and moved under a held chord and cleared under the next, and
    the channel pressure pressed and let go. */
std::uint64_t movedRenderHash (const MovedCase& moved)
{
    auto synth = synthtest::makeSynth (moved.preset);
    const auto param = hxv::parseSynthParamId (moved.param).second;
    auto key = [] (int v) { return 40 + (v * 5) % 36; };

    const auto buffer = synthtest::render (*synth, 3 * beat, 2, 512,
                                           [&] (int first)
                                           {
                                               // Each step falls in the first block that starts at or after its time.
                                               const auto inBeat = first % beat;
                                               const auto beats = first / beat;
                                               auto at = [inBeat] (int offset) { return inBeat >= offset && inBeat < offset + 512; };

                                               if (at (0))
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOn (key (v), 0.7f);
                                               if (at (512 * 10) && beats == 0)
                                                   synth->setParamOverride (param, moved.value);
                                               if (at (512 * 30) && beats == 0)
                                                   synth->setParamOverride (param, 0.5f * moved.value);
                                               if (at (512 * 10) && beats == 1)
                                                   synth->clearParamOverrides();
                                               // Pressed once the parameter has moved, when nothing else is moving.
                                               if (at (512 * 20) && beats > 0)
                                                   synth->setChannelPressure (beats == 1 ? 0.8f : 0.0f);
                                               if (at (beat * 11 / 12))
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOff (key (v));
                                           });
    return testsupport::sampleBitsHash (buffer);
}

struct BentCase
{
    const char* preset;
    int lowestNote;
    float bendRange;
    int wheel;
    std::uint64_t hash;
};

// The pitch wheel swept through its range under each chord: notes near 780 Hz cross the break where
// the tone bar's modulator changes ratio, inside one sub-block, and high notes cross the limits above
// which each bell partial is silent. Taken from the renders before the FM-Tine voices ran side by side
// in lanes.
const BentCase bentCases[] = {
    { "studio:rhodes_mk1", 74, 2.0f, 0, 0xe2efae55996bc4f3ull },
    { "studio:wurlitzer_200a", 76, 1.0f, 127, 0xde2711961b537cf1ull },
    { "studio:crystal_dx_bell", 96, 12.0f, 40, 0xd4d815128d69097eull },
    { "studio:clavinet_d6", 74, 2.0f, 90, 0x77580c55898096f7ull },
};

std::uint64_t bentRenderHash (const BentCase& bent)
{
    auto synth = synthtest::makeSynth (bent.preset);
    synth->setPitchBendRange (bent.bendRange);
    synth->sendController (1, bent.wheel);
    auto key = [&bent] (int v) { return bent.lowestNote + v * 3; };

    const auto buffer = synthtest::render (*synth, 2 * beat, 2, 512,
                                           [&] (int first)
                                           {
                                               // Down and up again over 32 blocks.
                                               const auto step = first / 512 % 32;
                                               synth->setPitchWheel ((step < 16 ? step : 32 - step) * 1023);
                                               const auto inBeat = first % beat;
                                               if (inBeat < 512)
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOn (key (v), 0.8f);
                                               if (inBeat >= beat * 11 / 12 - 512 && inBeat < beat * 11 / 12)
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOff (key (v));
                                           });
    return testsupport::sampleBitsHash (buffer);
}

struct AgedCase
{
    const char* preset;
    float vibratoDepth; // the automatic vibrato's depth, or below 0 for the preset's own
    std::uint64_t hash;
};

// A note struck on the first voice after it fell silent, beside a note held long enough for its delayed
// vibrato to sound: in one sub-block the first voice's pitch holds while the other's moves. Taken from
// the renders before the FM-Tine voices ran side by side in lanes.
const AgedCase agedCases[] = {
    { "studio:crystal_dx_bell", -1.0f, 0x07390f6bc46e6638ull },
    { "studio:rhodes_mk1", 0.3f, 0x88add34d93dfcfebull },
};

std::uint64_t agedRenderHash (const AgedCase& aged)
{
    auto synth = synthtest::makeSynth (aged.preset);
    if (aged.vibratoDepth >= 0.0f)
        synth->setParamOverride (hxv::parseSynthParamId ("lfoDepth").second, aged.vibratoDepth);

    const auto buffer = synthtest::render (*synth, 5 * beat, 2, 512,
                                           [&] (int first)
                                           {
                                               auto at = [first] (double seconds)
                                               {
                                                   const auto sample = (int) (seconds * synthtest::rate);
                                                   return first <= sample && sample < first + 512;
                                               };
                                               if (at (0.0))
                                               {
                                                   synth->noteOn (60, 0.8f);
                                                   synth->noteOn (64, 0.8f);
                                               }
                                               if (at (0.1))
                                                   synth->noteOff (60);
                                               if (at (2.0))
                                                   synth->noteOn (67, 0.8f);
                                           });
    return testsupport::sampleBitsHash (buffer);
}

struct AvxBuildSwitch
{
    bool was = hxv::synthVoiceLoopsUseAvx2();
    explicit AvxBuildSwitch (bool on) { hxv::setSynthVoiceLoopsUseAvx2 (on); }
    ~AvxBuildSwitch() { hxv::setSynthVoiceLoopsUseAvx2 (was); }
};
} // namespace

TEST (BuiltInSynthTurnedRender, TurnedControlsAndOddBlocksRenderToTheBitInEitherBuild)
{
    for (const auto& turned : turnedCases)
    {
        SCOPED_TRACE (std::string (turned.preset) + ", macro " + std::to_string (turned.macro) + ", blocks of "
                      + std::to_string (turned.blockSize));

        for (const bool avx2 : { true, false })
        {
            SCOPED_TRACE (avx2 ? "AVX2 build" : "plain build");
            const AvxBuildSwitch build (avx2);
            const auto hash = turnedRenderHash (turned);
            EXPECT_EQ (hash, turned.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
        }
    }
}

TEST (BuiltInSynthTurnedRender, DeepParametersAndPressureMovedUnderHeldChordsRenderToTheBit)
{
    for (const auto& moved : movedCases)
    {
        SCOPED_TRACE (std::string (moved.preset) + ", " + moved.param);
        ASSERT_TRUE (hxv::parseSynthParamId (moved.param).first);
        const auto hash = movedRenderHash (moved);
        EXPECT_EQ (hash, moved.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
    }
}

TEST (BuiltInSynthTurnedRender, PitchBentAcrossTheToneBarBreakAndTheBellLimitsRendersToTheBitInEitherBuild)
{
    for (const auto& bent : bentCases)
    {
        SCOPED_TRACE (std::string (bent.preset) + " from note " + std::to_string (bent.lowestNote));

        for (const bool avx2 : { true, false })
        {
            SCOPED_TRACE (avx2 ? "AVX2 build" : "plain build");
            const AvxBuildSwitch build (avx2);
            const auto hash = bentRenderHash (bent);
            EXPECT_EQ (hash, bent.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
        }
    }
}

TEST (BuiltInSynthTurnedRender, AFreshNoteBesideOneWithItsVibratoRendersToTheBitInEitherBuild)
{
    for (const auto& aged : agedCases)
    {
        SCOPED_TRACE (aged.preset);

        for (const bool avx2 : { true, false })
        {
            SCOPED_TRACE (avx2 ? "AVX2 build" : "plain build");
            const AvxBuildSwitch build (avx2);
            const auto hash = agedRenderHash (aged);
            EXPECT_EQ (hash, aged.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
        }
    }
}

// The synth keeps figures it works out once per chunk while what they come from holds (the attack
// octave's decay among them, from the preset and the rate). A synth that played another preset at
// another rate first must render the song as a fresh synth with the new preset and rate renders it.
TEST (BuiltInSynthTurnedRender, APresetAndRateChangeRendersWhatAFreshSynthRenders)
{
    struct Change
    {
        double fromRate, toRate;
    };

    // The preset with an attack octave, and another of its model without one.
    const char* octavePreset = nullptr;
    const char* plainPreset = nullptr;

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);

        if (record.attackOctaveMix > 0.0001f && octavePreset == nullptr)
            octavePreset = record.id;
    }

    ASSERT_NE (octavePreset, nullptr);
    const auto octaveModel = hxv::getBuiltInSynthPresetRecord (hxv::findBuiltInSynthPresetIndex (octavePreset)).voiceModel();

    for (int row = 0; row < hxv::builtInSynthPresetCount && plainPreset == nullptr; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);

        if (record.voiceModel() == octaveModel && record.attackOctaveMix <= 0.0001f)
            plainPreset = record.id;
    }

    ASSERT_NE (plainPreset, nullptr);

    const Change changes[] = { { 48000.0, 48000.0 }, { 48000.0, 44100.0 }, { 96000.0, 48000.0 } };
    auto key = [] (int v) { return 40 + (v * 5) % 36; };

    auto song = [&] (hxv::BuiltInSynth& synth, double rate)
    {
        return synthtest::render (synth, (int) rate, 2, 512,
                                  [&] (int first)
                                  {
                                      if (first % 12000 < 512)
                                          for (int v = 0; v < 8; ++v)
                                              synth.noteOn (key (v), 0.7f);
                                      if (first % 12000 >= 9000 && first % 12000 < 9512)
                                          for (int v = 0; v < 8; ++v)
                                              synth.noteOff (key (v));
                                  });
    };

    for (const auto* from : { octavePreset, plainPreset })
        for (const auto& change : changes)
        {
            const auto* to = octavePreset;
            SCOPED_TRACE (std::string (from) + " at " + std::to_string ((int) change.fromRate) + " then " + to
                          + " at " + std::to_string ((int) change.toRate));

            auto played = synthtest::makeSynth (from, change.fromRate);
            song (*played, change.fromRate);
            played->loadPreset (to, false);
            played->prepareToPlay (change.toRate, 512);

            auto fresh = synthtest::makeSynth (to, change.toRate);
            EXPECT_EQ (testsupport::sampleBitsHash (song (*played, change.toRate)),
                       testsupport::sampleBitsHash (song (*fresh, change.toRate)));
        }
}
