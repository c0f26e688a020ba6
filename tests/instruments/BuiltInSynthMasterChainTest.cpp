#include "SynthTestSupport.h"

#include "instruments/BuiltInSynthMasterChain.h"

#include <gtest/gtest.h>

#include <limits>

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
