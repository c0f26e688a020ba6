/*
 * Renders metronome clicks into plain buffers and measures where they start, how loud they are and
 * how long they last. One helper feeds the engine transport positions block by block, and a second
 * turns channel 0 of the result into a list of clicks. The tests then compare these with beat
 * positions at 48 kHz, where one beat at 120 bpm is 24000 samples. The engine keeps click state
 * between renders, so tests that reuse one engine must let old clicks die away or ask for a reset
 * first.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

struct Click
{
    // One sample before the first audible one, so that it can be compared with exact multiples of
    // 24000.
    int onset = 0;
    float peak = 0.0f;
    int length = 0; // samples until silence
};

/** Renders the click for the transport moving from `from` seconds, block by block. */
juce::AudioBuffer<float> renderClicks (hxv::AudioTrackEngine& engine, int totalSamples, int block, bool playing,
                                       double from = 0.0, double ratio = 1.0, double bpm = 120.0)
{
    juce::AudioBuffer<float> out (2, totalSamples);
    out.clear();
    for (int start = 0; start < totalSamples; start += block)
    {
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        context.numSamples = juce::jmin (block, totalSamples - start);
        context.playing = playing;
        // start counts output samples, so start / rate is real time and ratio converts it to
        // transport time: with ratio 2, sample 24000 lies 1.0 s after from.
        context.positionSeconds = from + start / rate * ratio;
        context.bpm = bpm;
        context.playbackRateRatio = ratio;
        engine.renderMetronome (context, out, start);
    }
    return out;
}

/** Clicks are separated by more than 2000 silent samples. A click starts at phase 0,
    so its onset sample itself is 0 and the first audible sample follows it. */
std::vector<Click> findClicks (const juce::AudioBuffer<float>& out)
{
    std::vector<Click> clicks;
    int last = -1;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const float v = std::abs (out.getSample (0, i));
        if (v == 0.0f)
            continue;
        // last is read only once the list has an entry, so its initial -1 never takes part in the
        // gap test.
        if (clicks.empty() || i - last > 2000)
            clicks.push_back ({ i - 1, 0.0f, 0 });
        clicks.back().peak = juce::jmax (clicks.back().peak, v);
        // Grows with each audible sample, so it ends up as the distance from the onset to just
        // past the last non-zero sample.
        clicks.back().length = i + 1 - clicks.back().onset;
        last = i;
    }
    return clicks;
}
} // namespace

TEST (AudioTrackClickTest, TheMetronomeClicksOnTheExactSampleOfEveryBeat)
{
    // 24000 is no multiple of 512 or 333, so most beats fall inside a block and the click must be
    // placed at an offset within it. Block size 1 puts each beat at a block start.
    for (const int block : { 512, 1, 333 })
    {
        SCOPED_TRACE (block);
        hxv::AudioTrackEngine engine;
        engine.metronomeEnabled = true;
        const auto clicks = findClicks (renderClicks (engine, 24000 * 10, block, true));

        ASSERT_EQ (clicks.size(), 10u);
        for (size_t beat = 0; beat < clicks.size(); ++beat)
        {
            SCOPED_TRACE (beat);
            EXPECT_EQ (clicks[beat].onset, (int) beat * 24000);
            // Beats 0, 4 and 8 open a bar and are louder and longer than the rest.
            const bool accent = beat % 4 == 0;
            EXPECT_NEAR (clicks[beat].peak, accent ? 0.361f : 0.248f, 0.003f);
            EXPECT_NEAR (clicks[beat].length / rate, accent ? 0.166 : 0.129, 0.002);
        }
    }
}

TEST (AudioTrackClickTest, TheClickFollowsTheTransport)
{
    hxv::AudioTrackEngine engine;
    engine.metronomeEnabled = true;

    // Twice the speed: a beat every 12000 samples of real time.
    EXPECT_EQ (findClicks (renderClicks (engine, 48000, 512, true, 0.0, 2.0)).size(), 4u);

    // Stopped or switched off: silent.
    engine.requestClickReset();
    // The last click above starts at sample 36000 and lasts about 6200 samples, so it has ended
    // before sample 48000 and no tail can leak into this render.
    EXPECT_TRUE (findClicks (renderClicks (engine, 48000, 512, false)).empty());
    engine.metronomeEnabled = false;
    EXPECT_TRUE (findClicks (renderClicks (engine, 48000, 512, true)).empty());
    engine.metronomeEnabled = true;

    // Blocks that start from beat 1 a second time: a jitter below half a beat does not click again,
    // a step back of more than half a beat does.
    auto context = [] (double position)
    {
        // The tempo is left at the context's default; the positions below count on 0.5 s being
        // beat 1.
        hxv::AudioTrackRenderContext c;
        c.sampleRate = rate;
        c.numSamples = 512;
        c.playing = true;
        c.positionSeconds = position;
        return c;
    };
    juce::AudioBuffer<float> out (2, 512);
    const auto render = [&] (double position)
    {
        out.clear();
        engine.renderMetronome (context (position), out, 0);
        return out.getMagnitude (0, 0, 512);
    };
    const auto letItRingOut = [&]
    {
        // 40 blocks of 512 samples are about 0.43 s, longer than the 0.166 s of an accented click.
        // Position 0.6 s is beat 1.2 and a block spans only 0.02 beats, so no new beat is met
        // meanwhile.
        for (int i = 0; i < 40; ++i)
            render (0.6);
    };

    engine.requestClickReset();
    EXPECT_GT (render (0.5), 0.1f);
    letItRingOut();
    // The distance is counted from the beat that clicked at 0.5 s, not from 0.6 s: 0.1 s is 0.2
    // beats.
    render (0.4); // 0.2 beats back
    EXPECT_EQ (render (0.5), 0.0f);
    letItRingOut();
    render (0.2); // 0.6 beats back
    EXPECT_GT (render (0.5), 0.1f);
}

TEST (AudioTrackClickTest, CountInLengthsAndTempos)
{
    struct Case
    {
        int bars;
        double bpm, expectedBeats, expectedBpm;
    };
    // A bar has 4 beats and the bar count is held to 1 to 4, so 0 bars give 4 beats and 9 give 16.
    // The tempo is held to 20 to 320, but 0 becomes 120 instead of the lower limit.
    const Case cases[] = { { 0, 100.0, 4.0, 100.0 }, { 9, 100.0, 16.0, 100.0 }, { 2, 10.0, 8.0, 20.0 },
                           { 1, 0.0, 4.0, 120.0 }, { 1, 999.0, 4.0, 320.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bars) + " bars at " + juce::String (c.bpm));
        hxv::AudioTrackEngine engine;
        EXPECT_DOUBLE_EQ (engine.startCountIn (c.bars, c.bpm), c.expectedBeats);
        EXPECT_DOUBLE_EQ (engine.countInBpm.load(), c.expectedBpm);
        EXPECT_DOUBLE_EQ (engine.getCountInRemainingBeats(), c.expectedBeats);
        engine.cancelCountIn();
        EXPECT_FALSE (engine.countInActive.load());
        EXPECT_DOUBLE_EQ (engine.getCountInRemainingBeats(), 0.0);
    }
}

TEST (AudioTrackClickTest, ACountInClicksItsBarWhileStoppedAndFinishesOnce)
{
    hxv::AudioTrackEngine engine;
    engine.startCountIn (1, 120.0);

    int finishedAt = -1, finishedCount = 0;
    // Six beats of room for a four-beat count-in, so a fifth click or a second finish would show
    // up.
    juce::AudioBuffer<float> out (2, 24000 * 6);
    out.clear();
    for (int start = 0; start < out.getNumSamples(); start += 512)
    {
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        context.numSamples = juce::jmin (512, out.getNumSamples() - start);
        context.playing = false;
        engine.renderMetronome (context, out, start);
        // Reading the flag also clears it, so a count above 1 would mean that the engine raised it
        // again.
        if (engine.countInFinished.exchange (false))
        {
            ++finishedCount;
            finishedAt = start + context.numSamples;
        }
    }

    const auto clicks = findClicks (out);
    ASSERT_EQ (clicks.size(), 4u);
    for (size_t beat = 0; beat < 4; ++beat)
        EXPECT_EQ (clicks[beat].onset, (int) beat * 24000);
    EXPECT_NEAR (clicks[0].peak, 0.361f, 0.003f);
    EXPECT_NEAR (clicks[1].peak, 0.248f, 0.003f);
    EXPECT_EQ (finishedCount, 1);
    // The finish is seen at the end of a block. The count-in ends at sample 96000, inside the
    // block from 95744 to 96256, so finishedAt is 96256.
    EXPECT_GE (finishedAt, 4 * 24000);
    EXPECT_LE (finishedAt, 4 * 24000 + 512);
    EXPECT_FALSE (engine.countInActive.load());
}

TEST (AudioTrackClickTest, ATriggeredClickWaitsItsDelayAndAZeroLevelIsSilent)
{
    hxv::AudioTrackEngine engine;
    engine.startCountIn (1, 120.0);
    juce::AudioBuffer<float> out (2, 512);
    hxv::AudioTrackRenderContext context;
    context.sampleRate = rate;
    context.numSamples = 512;

    engine.clickLevel = 0.0f;
    out.clear();
    engine.renderMetronome (context, out, 0);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);

    engine.clickLevel = 0.6f;
    engine.triggerClick (false, 100);
    out.clear();
    engine.renderMetronome (context, out, 0);
    // The click starts at sample 100 with a value of 0, so 101 samples are silent and sound begins
    // at sample 101.
    EXPECT_EQ (out.getMagnitude (0, 0, 101), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 101, 50), 0.01f);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), out.getMagnitude (1, 0, 512));
}
