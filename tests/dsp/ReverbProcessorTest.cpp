/*
 * Checks how the reverb turns its named settings into the parameters of the underlying reverb, and
 * what it does to audio. Settings made before prepareToPlay are in force once it returns; later
 * ones wait for the next processBlock. The remaining tests compare rendered buffers: the level
 * late in the tail, the channels that stay untouched, and two differently prepared reverbs that
 * must agree sample for sample.
 */
#include "ProcessorTestSupport.h"

#include "dsp/ReverbProcessor.h"

#include <gtest/gtest.h>

TEST (ReverbProcessor, RoomSizeFollowsDecayAndRoomSize)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> settings;
        float expectedRoomSize;
    };

    // A room size alone is passed on as it is. A decay of 2.2 alone gives 0.35, and together with
    // a room size of 0.9 the result is the average, (0.35 + 0.9) / 2 = 0.625, whichever is set
    // first. The outcome stays within 0.05 and 0.98, even with both settings at their largest.
    const Case cases[] = {
        { {}, 0.5f },
        { { { "room_size", 0.8f } }, 0.8f },
        { { { "decay", 2.2f } }, 0.35f },
        { { { "decay", 2.2f }, { "room_size", 0.9f } }, 0.625f },
        { { { "room_size", 0.9f }, { "decay", 2.2f } }, 0.625f },
        { { { "decay", 10.0f } }, 0.98f },
        { { { "decay", 0.1f } }, 0.05f },
        { { { "decay", 10.0f }, { "room_size", 1.0f } }, 0.98f },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ((int) i);
        Audio::ReverbProcessor reverb;

        for (auto& [key, value] : cases[i].settings)
            ASSERT_TRUE (reverb.setParameter (key, value));

        // No block is processed here, so preparing alone must bring the settings into force.
        reverb.prepareToPlay (48000.0, 256);
        EXPECT_NEAR (reverb.getFrameworkParameters().roomSize, cases[i].expectedRoomSize, 1e-6);
    }
}

TEST (ReverbProcessor, ParameterChangeReachesTheReverbAtTheNextBlock)
{
    Audio::ReverbProcessor reverb;
    reverb.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (reverb.setParameter ("decay", 2.2f));
    ASSERT_TRUE (reverb.setParameter ("mix", 0.6f));
    // The new decay has been accepted but not applied yet, so the default is still in place.
    EXPECT_NEAR (reverb.getFrameworkParameters().roomSize, 0.5f, 1e-6);

    auto buffer = dsptest::makeNoise (2, 64, 0.1f);
    juce::MidiBuffer midi;
    reverb.processBlock (buffer, midi);

    const auto& applied = reverb.getFrameworkParameters();
    EXPECT_NEAR (applied.roomSize, 0.35f, 1e-6);
    EXPECT_NEAR (applied.wetLevel, 0.6f, 1e-6);
    EXPECT_NEAR (applied.dryLevel, 0.7f, 1e-6);
    EXPECT_EQ (applied.freezeMode, 0.0f);
}

TEST (ReverbProcessor, ProducesATailThatGrowsWithDecay)
{
    // A longer decay must leave more energy late in the tail.
    double lateEnergy[2] = {};
    const float decays[2] = { 0.5f, 8.0f };

    for (int d = 0; d < 2; ++d)
    {
        Audio::ReverbProcessor reverb;
        reverb.setParameter ("decay", decays[d]);
        reverb.setParameter ("mix", 1.0f);
        // Without the dry part, what is measured late in the buffer is reverb only.
        reverb.setParameter ("dry", 0.0f);
        reverb.prepareToPlay (44100.0, 512);

        auto buffer = dsptest::makeImpulse (2, 44100);
        dsptest::render (reverb, buffer, 512);
        // The second half of the one-second buffer, from half a second after its start.
        lateEnergy[d] = dsptest::rms (buffer, 0, 22050, 44100);
        EXPECT_TRUE (dsptest::allFinite (buffer));
    }

    // The short decay must leave something behind, or the comparison below would be met by almost
    // nothing. The factor of four on the level is about 12 dB.
    EXPECT_GT (lateEnergy[0], 0.0);
    EXPECT_GT (lateEnergy[1], 4.0 * lateEnergy[0]);
}

TEST (ReverbProcessor, MonoAndWideBuffersUseTheirFirstChannelsOnly)
{
    Audio::ReverbProcessor reverb;
    reverb.prepareToPlay (48000.0, 256);

    auto mono = dsptest::makeNoise (1, 256, 0.5f);
    // Rendering works in place, so the input is copied first for comparison.
    const auto monoInput = mono;
    dsptest::render (reverb, mono, 256);
    EXPECT_FALSE (dsptest::identical (mono, monoInput, 0));

    // The same reverb goes on from one channel to four without being prepared again.
    reverb.reset();
    auto wide = dsptest::makeNoise (4, 256, 0.5f);
    const auto wideInput = wide;
    dsptest::render (reverb, wide, 256);
    EXPECT_FALSE (dsptest::identical (wide, wideInput, 0));
    EXPECT_FALSE (dsptest::identical (wide, wideInput, 1));
    // Channels beyond the second must come through bit for bit, neither processed nor cleared.
    EXPECT_TRUE (dsptest::identical (wide, wideInput, 2));
    EXPECT_TRUE (dsptest::identical (wide, wideInput, 3));
}

// A reverb prepared for the first time sounds at its settings from its first sample, as one that was
// prepared before does: a bounce's fresh copy then matches the one that plays.
TEST (ReverbProcessor, AFreshlyPreparedReverbSoundsAtItsSettingsFromTheFirstSample)
{
    const std::pair<const char*, float> settings[] = { { "room_size", 0.62f }, { "damping", 0.45f }, { "wet", 0.34f },
                                                       { "dry", 0.5f }, { "width", 1.0f } };
    const auto setUp = [&] (Audio::ReverbProcessor& reverb)
    {
        for (auto& [key, value] : settings)
            ASSERT_TRUE (reverb.setParameter (key, value));
        reverb.prepareToPlay (48000.0, 512);
        reverb.reset();
    };

    // As the engine's own send reverb is: set up when it is made, and again when the device starts.
    Audio::ReverbProcessor fresh, preparedBefore;
    // This one is prepared twice and the other once; that is their only difference.
    setUp (preparedBefore);
    setUp (preparedBefore);
    setUp (fresh);

    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE (block);
        // The sine runs on across block borders for two blocks at half scale, then two blocks of
        // silence follow, so the tail is compared as well as the sounding part.
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                a.setSample (c, i, std::sin (0.05f * (float) (block * 512 + i)) * (block < 2 ? 0.5f : 0.0f));
        // Both reverbs overwrite their buffer, so each needs its own copy of the same input.
        b.makeCopyOf (a);
        fresh.processBlock (a, midi);
        preparedBefore.processBlock (b, midi);
        ASSERT_GT (b.getMagnitude (0, 512), 0.0f) << "the dry part and then the tail sound";
        // The comparison is exact. Settings that were still gliding into place in one of the two
        // would show up in the first samples.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "sample " << i;
    }
}
