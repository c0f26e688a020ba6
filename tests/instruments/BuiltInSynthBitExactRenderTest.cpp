#include "support/SampleHash.h"
#include "SynthTestSupport.h"
#include "instruments/BuiltInSynthPresets.h"
#include "instruments/BuiltInSynthVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// Every preset plays the live benches' song: an 8-note chord struck on every beat and let go before
// the next, with the wheel moving, in 512-sample blocks at 48 kHz. The render's bits must stay what
// they were when the hashes were taken, in the AVX2 build of the voice loops and in the plain one:
// work on the voice loops for speed must not change one sample. A change here is a change of sound.
namespace
{
constexpr int beat = 24000; // 120 BPM at 48 kHz
constexpr int sceneLength = 3 * beat;

using testsupport::sampleBitsHash;

std::uint64_t renderHash (const hxv::BuiltInSynthPresetRecord& record)
{
    auto synth = synthtest::makeSynth (record.id);
    const auto drums = record.voiceModel() == hxv::drumsModel;
    auto key = [drums] (int v) { return drums ? 36 + v : 40 + (v * 5) % 36; };

    const auto buffer = synthtest::render (*synth, sceneLength, 2, 512,
                                           [&] (int first)
                                           {
                                               synth->sendController (1, (first / 512 * 3) % 128);
                                               const auto inBeat = first % beat;
                                               if (inBeat == 0 || (inBeat < 512 && first > 0))
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOn (key (v), 0.7f);
                                               if (inBeat >= beat * 11 / 12 - 512 && inBeat < beat * 11 / 12)
                                                   for (int v = 0; v < 8; ++v)
                                                       synth->noteOff (key (v));
                                           });
    return sampleBitsHash (buffer);
}

// Taken from the renders before the voice loops were last reworked for speed.
const std::map<std::string, std::uint64_t>& expectedHashes()
{
    static const std::map<std::string, std::uint64_t> hashes {
        { "analog:gfunk_whine_lead", 0x34b1d46f5584055eull },
        { "analog:moog_sub_bass", 0xb2e4452b0b261721ull },
        { "analog:warm_analog_pad", 0xc6ea2fde993beb76ull },
        { "analog:poly_synth_brass", 0xc0248926ea246d72ull },
        { "analog:talkbox_lead", 0xe7303660ee08a74ull },
        { "analog:classic_saw_lead", 0x60ea126908451f78ull },
        { "analog:funk_clav_synth", 0xb7c999eee48cbf30ull },
        { "analog:lofi_warm_keys", 0x9cf36c02e6ae35acull },
        { "studio:808_sub_glide", 0xbc6747a37c1f98adull },
        { "studio:rhodes_mk1", 0x4119dc99f413b964ull },
        { "studio:wurlitzer_200a", 0xe2a41e57d312f29aull },
        { "studio:clavinet_d6", 0xb19d881c621cff26ull },
        { "studio:fm_solid_bass", 0x56d1a6a9a13cdf25ull },
        { "studio:crystal_dx_bell", 0xd27f9c2a7e0ef6a0ull },
        { "studio:acoustic_guitar", 0x13bfd4669a6d3112ull },
        { "studio:upright_acoustic_bass", 0xe2190ce72d530e47ull },
        { "studio:ethiopian_krar", 0x3241c8d3658c0b0eull },
        { "studio:concert_harp", 0xd79fa8565f901ae5ull },
        { "studio:gm_808_drum_kit", 0x313e78b4359d7ec0ull },
        { "studio:gm_acoustic_drum_kit", 0xcd0ba9f682e55eacull },
        { "studio:warm_string_ensemble", 0x82da68346f937dc5ull },
        { "studio:section_brass_horns", 0xede0e97b9504fb0ull },
        { "studio:vocal_choir_pad", 0xa95ddc7e7ca21203ull },
        { "studio:airy_flute_washint", 0x58fcfde468ea6bc1ull },
    };
    return hashes;
}

struct AvxBuildSwitch
{
    bool was = hxv::synthVoiceLoopsUseAvx2();
    explicit AvxBuildSwitch (bool on) { hxv::setSynthVoiceLoopsUseAvx2 (on); }
    ~AvxBuildSwitch() { hxv::setSynthVoiceLoopsUseAvx2 (was); }
};
} // namespace

TEST (BuiltInSynthBitExactRender, EveryPresetRendersTheSongToTheBitInEitherBuild)
{
    juce::String missing;

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);
        SCOPED_TRACE (record.id);
        const auto found = expectedHashes().find (std::string (record.id));

        for (const bool avx2 : { true, false })
        {
            SCOPED_TRACE (avx2 ? "AVX2 build" : "plain build");
            const AvxBuildSwitch build (avx2);
            const auto hash = renderHash (record);

            if (found == expectedHashes().end())
            {
                if (avx2)
                    missing << "        { \"" << record.id << "\", 0x" << juce::String::toHexString ((juce::int64) hash)
                            << "ull },\n";
                continue;
            }
            EXPECT_EQ (hash, found->second) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
        }
    }

    EXPECT_TRUE (missing.isEmpty()) << "no hashes for these presets:\n" << missing;
}
