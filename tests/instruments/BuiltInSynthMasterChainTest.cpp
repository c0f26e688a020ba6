#include "support/SampleHash.h"
#include "SynthTestSupport.h"

#include "instruments/BuiltInSynthMasterChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using Chain = hxv::BuiltInSynthMasterChain;

TEST (BuiltInSynthMasterChain, SpaceAndDriveMacrosSetTheReverbAndTheClip)
{
    EXPECT_FLOAT_EQ (Chain::reverbWet (1.0f), 1.35f);
    EXPECT_FLOAT_EQ (Chain::reverbFeedback (1.0f), 0.89f) << "limited from 0.9";
    EXPECT_EQ (Chain::reverbWet (0.0f), 0.0f);
    EXPECT_EQ (Chain::reverbWet (0.004f), 0.0f);

    struct Case
    {
        float outputDrive, drive, clip;
    };
    const Case cases[] = { { 1.48f, 0.3f, 1.14f }, { 1.48f, 0.15f, 1.07f }, { 1.48f, 0.0f, 1.0f },
                           { 0.9f, 0.3f, 1.0f },   { 1.1f, 0.3f, 1.1f },    { 1.0f, 1.0f, 1.35f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.outputDrive) + " " + juce::String (c.drive));
        EXPECT_NEAR (Chain::clipDrive (c.outputDrive, c.drive), c.clip, 1.0e-5f);
    }
}

TEST (BuiltInSynthMasterChain, ChorusMixFollowsSpaceButNeverOnDrums)
{
    auto pad = hxv::getBuiltInSynthPresetRecord (2); // space default 0.42
    pad.chorusMix = 0.5f;
    auto macros = pad.macroDefaults;
    EXPECT_FLOAT_EQ (Chain::chorusMixFor (pad, macros.data(), false), 0.5f);
    macros[7] = 0.0f;
    EXPECT_FLOAT_EQ (Chain::chorusMixFor (pad, macros.data(), false), 0.5f) << "less space than the default adds nothing";
    macros[7] = 1.0f;
    EXPECT_FLOAT_EQ (Chain::chorusMixFor (pad, macros.data(), false), 0.55f) << "limited without an override";
    EXPECT_NEAR (Chain::chorusMixFor (pad, macros.data(), true), 0.5f + 0.58f * 0.22f, 1.0e-6f);

    auto kit = hxv::getBuiltInSynthPresetRecord (18);
    kit.chorusMix = 0.8f;
    EXPECT_EQ (Chain::chorusMixFor (kit, macros.data(), true), 0.0f);
}

TEST (BuiltInSynthMasterChain, OutputStaysWithinOneAndANaNNeitherPassesNorSilencesTheChain)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto row : { 4, 8, 2 })
    {
        SCOPED_TRACE (row);
        Chain chain;
        chain.prepare (48000.0);
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);
        chain.setFromRecord (record);
        auto macros = record.macroDefaults;
        macros[2] = 1.0f; // full drive
        macros[7] = 1.0f; // full space

        Chain::ChunkInput input;
        input.record = &record;
        input.macros = macros.data();
        input.anyVoiceActive = true;
        input.smoothing = 0.002f;

        float left[64], right[64];

        for (int chunk = 0; chunk < 200; ++chunk)
        {
            for (int i = 0; i < 64; ++i)
            {
                left[i] = 30.0f * std::sin ((float) (chunk * 64 + i) * 0.05f);
                right[i] = (i == 7 && chunk == 50) ? nan : -left[i];
            }

            chain.process (left, right, 64, input);

            for (int i = 0; i < 64; ++i)
            {
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
                ASSERT_LE (std::abs (left[i]), 1.0f);
                ASSERT_LE (std::abs (right[i]), 1.0f);
            }
        }

        EXPECT_GT (std::abs (right[10]), 0.01f) << "the channel plays on after the NaN";
    }
}

// Once volume and expression have settled the chain takes their gain as one figure; a later change
// must still glide to its new level, with and without the drive's shaping.
TEST (BuiltInSynthMasterChain, VolumeAndExpressionGlideToNewLevelsAfterSettling)
{
    struct Case
    {
        float drive;
        bool linear;
    };

    for (const auto& c : { Case { 0.0f, true }, Case { 1.0f, false } })
    {
        SCOPED_TRACE (c.drive);
        const auto& record = hxv::getBuiltInSynthPresetRecord (4);
        auto macros = record.macroDefaults;
        macros[2] = c.drive;
        macros[7] = 0.0f;

        Chain steady, moved;

        for (auto* chain : { &steady, &moved })
        {
            chain->prepare (48000.0);
            chain->setFromRecord (record);
        }

        Chain::ChunkInput input;
        input.record = &record;
        input.macros = macros.data();
        input.anyVoiceActive = true;
        input.smoothing = 0.002f;

        auto peakRatio = [&] (int chunk, float volume, float expression)
        {
            float a[64], b[64], left[64];

            for (int i = 0; i < 64; ++i)
                a[i] = b[i] = 0.3f * std::sin ((float) (chunk * 64 + i) * 0.07f);

            auto in = input;
            steady.process (a, left, 64, in);
            std::fill (left, left + 64, 0.0f);
            in.volume = volume;
            in.expression = expression;
            moved.process (b, left, 64, in);

            float peakA = 0.0f, peakB = 0.0f;

            for (int i = 0; i < 64; ++i)
            {
                peakA = std::max (peakA, std::abs (a[i]));
                peakB = std::max (peakB, std::abs (b[i]));
            }

            return peakB / peakA;
        };

        int chunk = 0;

        for (; chunk < 1500; ++chunk) // two seconds: both gains settle on 1
            peakRatio (chunk, 1.0f, 1.0f);

        EXPECT_NEAR (peakRatio (chunk++, 1.0f, 1.0f), 1.0f, 1.0e-6f);

        for (const auto& [volume, expression] : { std::pair { 0.25f, 1.0f }, std::pair { 0.25f, 0.5f }, std::pair { 1.0f, 1.0f } })
        {
            SCOPED_TRACE (juce::String (volume) + " " + juce::String (expression));
            const auto before = peakRatio (chunk++, volume, expression);
            float after = 0.0f;

            for (int i = 0; i < 1500; ++i)
                after = peakRatio (chunk++, volume, expression);

            EXPECT_NE (before, after) << "the gain moved";

            if (c.linear)
            {
                EXPECT_GT (std::abs (before - after), 0.01f);
                EXPECT_NEAR (after, volume * expression, 2.0e-3f);
            }
            else if (volume * expression < 1.0f)
            {
                EXPECT_LT (after, 0.7f);
            }
            else
            {
                EXPECT_NEAR (after, 1.0f, 1.0e-3f);
            }
        }
    }
}

// The reverb and the output stage take four samples at a time where a chunk allows and one at a time
// elsewhere (a chunk's odd end, the stretch where a reverb line wraps round its ring). Chunk lengths
// must not change a bit: every length renders what one sample a chunk renders, over enough samples
// for every line to wrap, with the shaping off, saturating, and saturating with the sub protection.
TEST (BuiltInSynthMasterChain, EveryChunkLengthRendersWhatSingleSamplesRender)
{
    struct Case
    {
        const char* preset;
        float drive, space;
    };

    const Case cases[] = { { "analog:moog_sub_bass", 0.95f, 0.6f }, { "studio:wurlitzer_200a", 0.8f, 1.0f },
                           { "studio:concert_harp", 0.0f, 0.3f }, { "analog:funk_clav_synth", 0.5f, 0.0f } };
    constexpr int length = 20000;

    for (const auto& c : cases)
    {
        auto record = hxv::getBuiltInSynthPresetRecord (hxv::findBuiltInSynthPresetIndex (c.preset));
        record.chorusMix = 0.0f; // the chorus's stretches follow the chunks; it has tests of its own
        record.macroDefaults[7] = 1.0f;
        auto macros = record.macroDefaults;
        macros[2] = c.drive;
        macros[7] = c.space;

        auto render = [&] (int chunkLength)
        {
            Chain chain;
            chain.prepare (48000.0);
            chain.setFromRecord (record);
            Chain::ChunkInput input;
            input.record = &record;
            input.macros = macros.data();
            input.anyVoiceActive = true;
            input.smoothing = 0.002f;
            std::vector<float> left (length), right (length);

            for (int i = 0; i < length; ++i)
            {
                left[(size_t) i] = 0.6f * std::sin ((float) i * 0.011f) + (i % 97 == 0 ? 0.8f : 0.0f);
                right[(size_t) i] = 0.5f * std::sin ((float) i * 0.017f);
            }

            // The level moves for a while, so the gain is a curve in some chunks and one figure in others.
            constexpr int volumeMoves = 6000;

            for (int done = 0; done < length;)
            {
                const auto n = std::min (chunkLength, (done < volumeMoves ? volumeMoves : length) - done);
                input.volume = done < volumeMoves ? 0.5f : 1.0f;
                chain.process (left.data() + done, right.data() + done, n, input);
                done += n;
            }

            left.insert (left.end(), right.begin(), right.end());
            return left;
        };

        const auto single = render (1);

        for (const auto chunkLength : { 64, 4, 37, 6, 63 })
        {
            SCOPED_TRACE (juce::String (c.preset) + ", chunks of " + juce::String (chunkLength));
            const auto chunked = render (chunkLength);
            ASSERT_EQ (chunked.size(), single.size());
            EXPECT_EQ (std::memcmp (chunked.data(), single.data(), single.size() * sizeof (float)), 0);
        }
    }
}

// The chain keeps what holds from chunk to chunk (the clip drive's tanh among it) and takes the
// reverb and the output stage four samples at a time. With the drive, the space and the volume
// moving and then holding, on presets that saturate, clip, protect the sub or pass clean, the
// chain's bits must stay what they were when the hashes were taken.
TEST (BuiltInSynthMasterChain, MovingAndHeldMacrosRenderToTheBitsTakenBefore)
{
    struct Case
    {
        const char* preset;
        float driveFrom, driveTo, spaceFrom, spaceTo;
        std::uint64_t hash;
    };

    // Taken from the renders before the output stage worked four samples at a time.
    const Case cases[] = {
        { "analog:moog_sub_bass", 0.2f, 0.95f, 0.6f, 0.6f, 0xe42c0c428900fc14ull },
        { "studio:wurlitzer_200a", 0.36f, 0.8f, 0.18f, 1.0f, 0x54fb7452def187c5ull },
        { "studio:concert_harp", 0.0f, 0.3f, 0.3f, 0.0f, 0x434040c8ceebac22ull },
        { "analog:warm_analog_pad", 0.28f, 0.28f, 0.42f, 0.9f, 0x3403e2ee764f6397ull },
        { "analog:funk_clav_synth", 0.34f, 0.0f, 0.0f, 0.0f, 0xf455be8abe0ca039ull },
    };
    const int lengths[] = { 64, 64, 64, 37, 64, 5 };
    constexpr int chunks = 1500;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto& record = hxv::getBuiltInSynthPresetRecord (hxv::findBuiltInSynthPresetIndex (c.preset));
        Chain chain;
        chain.prepare (48000.0);
        chain.setFromRecord (record);
        auto macros = record.macroDefaults;
        Chain::ChunkInput input;
        input.record = &record;
        input.macros = macros.data();
        input.anyVoiceActive = true;
        input.smoothing = 0.002f;

        juce::AudioBuffer<float> rendered (2, chunks * 64);
        auto* left = rendered.getWritePointer (0);
        auto* right = rendered.getWritePointer (1);
        int done = 0;

        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            const auto n = lengths[chunk % 6];

            for (int i = done; i < done + n; ++i)
            {
                left[i] = 0.7f * std::sin ((float) i * 0.013f) + (i % 211 == 0 ? 0.9f : 0.0f);
                right[i] = 0.6f * std::sin ((float) i * 0.019f + 0.5f);
            }

            // The macros move from chunk 300 to 600 and hold after; the volume steps at 800.
            const auto t = juce::jlimit (0.0f, 1.0f, (float) (chunk - 300) / 300.0f);
            macros[2] = c.driveFrom + (c.driveTo - c.driveFrom) * t;
            macros[7] = c.spaceFrom + (c.spaceTo - c.spaceFrom) * t;
            input.volume = chunk < 800 ? 1.0f : 0.4f;
            chain.process (left + done, right + done, n, input);
            done += n;
        }

        rendered.setSize (2, done, true);
        const auto hash = testsupport::sampleBitsHash (rendered);
        EXPECT_EQ (hash, c.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
    }
}
