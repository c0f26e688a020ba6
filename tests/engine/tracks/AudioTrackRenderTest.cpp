#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

const juce::String fourUnits = R"([{"type":"eq","id":"a","parameters":{"low_gain":2}},
                                    {"type":"compressor","id":"b","parameters":{"threshold":-24}},
                                    {"type":"saturation","id":"c","parameters":{"drive":0.4}},
                                    {"type":"reverb","id":"d","parameters":{"mix":0.3}}])";

juce::AudioBuffer<float> noise (int channels, int length, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

hxv::AudioTrackRenderContext liveContext (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sendA,
                                          juce::AudioBuffer<float>& sendB, double position)
{
    hxv::AudioTrackRenderContext context;
    context.sampleRate = rate;
    context.numSamples = block;
    context.playing = true;
    context.positionSeconds = position;
    context.inputBuffer = &input;
    context.sendABuffer = &sendA;
    context.sendBBuffer = &sendB;
    context.clickEnabled = true;
    return context;
}
} // namespace

TEST (AudioTrackRenderTest, SixteenTracksWithChainsRenderWithoutAllocating)
{
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    engine.metronomeEnabled = true;
    std::vector<int> ids;
    for (int t = 0; t < 16; ++t)
    {
        const int id = engine.addTrack (t % 3 == 0 ? "Vox " + juce::String (t) : juce::String(), 0);
        engine.setTrackFxChainJson (id, fourUnits);
        engine.setTrackMonitorMode (id, 2);
        engine.setTrackInput (id, t % 4, t % 2 == 0);
        engine.setTrackSend (id, 0, 0.2f);
        engine.setTrackSend (id, 1, 0.1f);
        engine.setTrackHighPassHz (id, t % 2 == 0 ? 60.0f : 0.0f);
        engine.setTrackHpfMode (id, 1);
        engine.setTrackLowPassHz (id, 9000.0f);
        engine.setTrackPan (id, t / 8.0f - 1.0f);
        ids.push_back (id);
    }

    const auto input = noise (4, block, 3);
    juce::AudioBuffer<float> out (2, block), sendA (2, block), sendB (2, block);
    float vocal = 0.0f;
    size_t allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        // Settings change between blocks as the message thread would change them.
        if (b == 50)
            engine.setTrackMute (ids[3], true);
        if (b == 80)
            engine.setTrackSolo (ids[5], true);
        if (b == 120)
        {
            engine.setTrackSolo (ids[5], false);
            engine.requestVoiceReset();
            engine.relocateRequest = true;
        }

        out.clear();
        sendA.clear();
        sendB.clear();
        const auto context = liveContext (input, sendA, sendB, b * block / rate);
        testsupport::AllocationCounter counter;
        engine.renderBlock (context, out, 0, &vocal);
        allocations += counter.getTotal();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (out.getRMSLevel (0, 0, block), 0.001f);
    EXPECT_GT (sendA.getRMSLevel (0, 0, block), 0.0001f);
    EXPECT_GT (vocal, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
}
