#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>

// The click as the live output carries it: rendered by the engine's own device render.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** First samples of the clicks in the capture; a click rings for at most 170 ms. */
std::vector<int> clickOnsets (const juce::AudioBuffer<float>& capture, int from = 0)
{
    std::vector<int> onsets;
    int last = -100000;
    for (int i = from; i < capture.getNumSamples(); ++i)
    {
        if (std::abs (capture.getSample (0, i)) < 1e-4f)
            continue;
        if (i - last > 9000)
            onsets.push_back (i);
        last = i;
    }
    return onsets;
}

void addArmedTrack (hxv::AudioEngine& engine)
{
    // An armed track is content enough for the transport to run with nothing else loaded.
    auto& tracks = engine.getAudioTrackEngine();
    tracks.setTrackArmed (tracks.addTrack ("", 0), true);
}
} // namespace

TEST (AudioTrackLiveClickTest, PlaybackWithTheMetronomeOnCarriesTheClick)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    addArmedTrack (engine);
    engine.getAudioTrackEngine().metronomeEnabled = true;
    engine.getPlayback().play();

    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, 200, block, &capture); // about 2.1 s

    const auto onsets = clickOnsets (capture);
    ASSERT_GE (onsets.size(), 4u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR (onsets[i] - onsets[i - 1], 24000, 2) << "one click a beat at 120 BPM";
    EXPECT_NEAR (capture.getMagnitude (0, onsets[0], 4800), 0.361f, 0.01f) << "the first beat is accented";
    EXPECT_NEAR (capture.getMagnitude (0, onsets[1], 4800), 0.248f, 0.01f);

    engine.getPlayback().stop();
    juce::AudioBuffer<float> after (2, 0);
    enginetest::renderBlocks (engine, 40, block, &after);
    EXPECT_EQ (after.getMagnitude (0, 20 * block, 20 * block), 0.0f) << "a stopped transport does not click";
}

TEST (AudioTrackLiveClickTest, TheCountInPlaysItsBeatsBeforePlaybackStarts)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    addArmedTrack (engine);
    auto& tracks = engine.getAudioTrackEngine();
    tracks.metronomeEnabled = true;
    tracks.startCountIn (1, 120.0);

    // The transport is stopped: only the count-in sounds, then the owner starts playback.
    juce::AudioBuffer<float> capture (2, 0);
    int blocksUntilDone = 0;
    while (! tracks.countInFinished.exchange (false) && blocksUntilDone < 400)
    {
        enginetest::renderBlocks (engine, 1, block, &capture);
        ++blocksUntilDone;
    }
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
    const auto countIn = clickOnsets (capture);
    ASSERT_EQ (countIn.size(), 4u);
    for (size_t i = 0; i < countIn.size(); ++i)
        EXPECT_NEAR (countIn[i], (int) i * 24000, 2);
    EXPECT_NEAR (blocksUntilDone * block, 96000, block);

    const int playFrom = capture.getNumSamples();
    engine.getPlayback().play();
    enginetest::renderBlocks (engine, 100, block, &capture);
    const auto played = clickOnsets (capture, playFrom);
    ASSERT_GE (played.size(), 2u);
    EXPECT_LT (played[0] - playFrom, 2 * block) << "the metronome takes over from the transport's first beat";
    EXPECT_NEAR (played[1] - played[0], 24000, 2);
}
