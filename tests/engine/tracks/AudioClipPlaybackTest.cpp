/*
 * Renders single clips with renderClip into cleared buffers and checks where they start and end,
 * how gain, fades, reverse and loops shape them, and how the helpers for loop ranges,
 * interpolation and zero crossings behave. Each test builds a synthetic source whose sample values
 * reveal the position or gain being applied. Positions go in as beats, and at the default 120 BPM
 * a second is two beats, hence the factor of 2 in many calls. A clip entry remembers its last gain
 * between renders, so tests that render it repeatedly depend on the order of the calls.
 */
#include "engine/tracks/AudioClipPlayback.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

// The buffer is copied into the asset, so a test may change or drop its own afterwards. Source and
// output share one rate, which makes one source sample equal one output sample.
hxv::AudioTrackEngine::ClipEntry clipOf (const juce::AudioBuffer<float>& audio, double startBeats = 0.0)
{
    hxv::AudioTrackEngine::ClipEntry entry;
    entry.asset = std::make_shared<hxv::AudioTrackEngine::DecodedAudioAsset>();
    entry.asset->buffer = std::make_shared<juce::AudioBuffer<float>> (audio);
    entry.asset->sampleRate = rate;
    entry.asset->lengthSamples = audio.getNumSamples();
    entry.info.startBeats = startBeats;
    return entry;
}

juce::AudioBuffer<float> constant (int length, float value = 1.0f)
{
    juce::AudioBuffer<float> b (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, length);
    return b;
}

// Takes the clip by reference because rendering updates its lastGain; a copy would lose the gain
// ramp's starting point.
juce::AudioBuffer<float> play (hxv::AudioTrackEngine::ClipEntry& clip, double fromBeat, int length, double bpm = 120.0)
{
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    hxv::AudioTrackEngine::renderClip (clip, fromBeat, bpm, rate, out, length);
    return out;
}

// Looks at the left channel only and returns -1 for silence, so a source must not begin with a
// zero sample if its start is to be found.
int firstSound (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (AudioClipPlaybackTest, AClipStartsAtItsBeatAndPlaysAtTheSourceSpeed)
{
    struct Case
    {
        double effectiveBpm, blockStartSeconds;
        int expectedFirst;
    };
    // A clip at beat 4: 2.0 s at 120 BPM. With a ratio of 2 the transport runs at 240 BPM worth of
    // beats, but a transport second still holds 2 beats, so the clip starts at transport 2.0 s.
    for (const auto& c : { Case { 120.0, 2.0 - 99.5 / rate, 100 }, Case { 240.0, 1.0 - 99.5 / rate, 100 },
                           Case { 120.0, 2.0 - 10.5 / rate, 11 } })
    {
        // The block begins 99.5 samples before the clip, so the first output sample inside it is
        // 100; with 10.5 it is 11. The half sample keeps rounding errors in the beat conversion
        // from tipping the result to a neighbour.
        SCOPED_TRACE (c.effectiveBpm);
        auto source = juce::AudioBuffer<float> (2, 4800);
        // Each sample holds its index plus one: differences give the reading speed, and the first
        // value is not zero.
        for (int i = 0; i < 4800; ++i)
            source.setSample (0, i, (float) (i + 1)), source.setSample (1, i, (float) (i + 1));
        auto clip = clipOf (source, 4.0);
        const double blockBeat = c.blockStartSeconds * c.effectiveBpm / 60.0;
        const auto out = play (clip, blockBeat, 512, c.effectiveBpm);
        EXPECT_EQ (firstSound (out), c.expectedFirst);
        // One source sample per output sample, whatever the tempo.
        if (c.expectedFirst == 100)
        {
            EXPECT_NEAR (out.getSample (0, 300) - out.getSample (0, 200), 100.0f, 1e-3f);
        }
    }
}

TEST (AudioClipPlaybackTest, RegionLengthFollowsOffsetDurationAndLoop)
{
    auto clip = clipOf (constant ((int) (3 * rate)));
    clip.info.sourceOffsetSeconds = 1.0;
    // Scans twelve seconds in half-second blocks and remembers the last sample that sounds; adding
    // one turns that index into a length. A silent clip gives 0.
    const auto lengthPlayed = [&]
    {
        int last = -1;
        for (double s = 0.0; s < 12.0; s += 0.5)
        {
            const auto out = play (clip, s * 2.0, 24000);
            for (int i = 0; i < 24000; ++i)
                if (out.getSample (0, i) != 0.0f)
                    last = (int) (s * rate) + i;
        }
        return (last + 1) / rate;
    };
    // Three seconds of source less the one-second offset leave 2 s. With looping on, the duration
    // of 10 s decides instead, although the source is far shorter.
    EXPECT_NEAR (lengthPlayed(), 2.0, 1e-4);
    clip.info.loopEnabled = true;
    clip.info.durationSeconds = 10.0;
    EXPECT_NEAR (lengthPlayed(), 10.0, 1e-4);
}

TEST (AudioClipPlaybackTest, AGainChangeRampsOver64Samples)
{
    auto clip = clipOf (constant (48000));
    // The first render stores a gain of 1 in the clip, from which the next block ramps.
    play (clip, 0.0, 512);
    EXPECT_FLOAT_EQ (clip.lastGain.load(), 1.0f);

    clip.gainCell = std::make_shared<std::atomic<float>> (-6.0f);
    const auto out = play (clip, 512 / rate * 2.0, 512);
    const float target = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_GT (out.getSample (0, 0), target);
    EXPECT_LT (out.getSample (0, 62), out.getSample (0, 0));
    EXPECT_GT (out.getSample (0, 62), target);
    // Index 63 is the 64th sample, where the ramp must have arrived. Index 62 is still above the
    // target of about 0.501.
    EXPECT_FLOAT_EQ (out.getSample (0, 63), target);
    EXPECT_FLOAT_EQ (out.getSample (0, 400), target);

    // The step is about 0.501 * 0.0000576 = 0.000029, so the new gain applies from sample 0.
    clip.gainCell->store (-6.0f + 0.0005f); // less than 0.0001 linear: no ramp
    const auto still = play (clip, 1024 / rate * 2.0, 512);
    EXPECT_FLOAT_EQ (still.getSample (0, 0), std::pow (10.0f, (-6.0f + 0.0005f) / 20.0f));
}

TEST (AudioClipPlaybackTest, AReversedImpulseComesOutMirroredAndFadesShapeTheRegion)
{
    juce::AudioBuffer<float> impulse (2, 1000);
    impulse.clear();
    impulse.setSample (0, 100, 1.0f);
    impulse.setSample (1, 100, 1.0f);
    auto clip = clipOf (impulse);
    clip.info.reverse = true;
    const auto out = play (clip, 0.0, 1000);
    int peak = 0;
    for (int i = 0; i < 1000; ++i)
        if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)))
            peak = i;
    // Output sample i reads source position 1000 - i, so the impulse at 100 appears at 900, not at
    // 899 as swapping array indices would give.
    EXPECT_EQ (peak, 1000 - 100);
    EXPECT_NEAR (out.getSample (0, peak), 1.0f, 1e-6f);

    auto faded = clipOf (constant (4800));
    // Each fade is 0.05 s * 48000 = 2400 samples, so the two meet in the middle of the clip: half
    // gain at 1200 and 3600, full gain only around 2400.
    faded.info.fadeInSeconds = 0.05;
    faded.info.fadeOutSeconds = 0.05;
    const auto shaped = play (faded, 0.0, 4800);
    EXPECT_NEAR (shaped.getSample (0, 1200), 0.5f, 1e-3f);
    EXPECT_NEAR (shaped.getSample (0, 4800 - 1200), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ (shaped.getSample (0, 2400), 1.0f);

    faded.info.clipMuted = true;
    EXPECT_EQ (play (faded, 0.0, 512).getMagnitude (0, 512), 0.0f);
}

TEST (AudioClipPlaybackTest, LoopRangesAndTheirHelpers)
{
    const std::tuple<float, float, float, float> ranges[] = {
        { 0.5f, 0.5f, 0.5f, 0.51f }, { 0.995f, 0.99f, 0.99f, 1.0f }, { -1.0f, 2.0f, 0.0f, 1.0f },
    };
    // The bindings are copies, because sanitizeLoopRange changes its arguments in place. It keeps
    // at least 0.01 between the ends, so a start of 0.995 moves back to 0.99 to leave room below
    // 1.
    for (auto [start, end, expectedStart, expectedEnd] : ranges)
    {
        hxv::sanitizeLoopRange (start, end);
        EXPECT_FLOAT_EQ (start, expectedStart);
        EXPECT_NEAR (end, expectedEnd, 1e-6f);
    }

    const float samples[] = { 0.0f, 1.0f, 2.0f, 3.0f };
    EXPECT_FLOAT_EQ (hxv::readCubic (samples, 4, 1.0), 1.0f);
    // On a straight line the cubic must return the line itself. Positions outside the samples read
    // as 0.
    EXPECT_NEAR (hxv::readCubic (samples, 4, 1.5), 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ (hxv::readCubic (samples, 4, -0.5), 0.0f);
    EXPECT_FLOAT_EQ (hxv::readCubic (samples, 4, 4.0), 0.0f);

    // A sine crosses zero every 24 samples here; the search lands on the crossing next to 100.
    juce::AudioBuffer<float> sine (2, 1000);
    for (int i = 0; i < 1000; ++i)
        sine.setSample (0, i, (float) std::sin (juce::MathConstants<double>::pi * (i + 0.3) / 24.0)),
            sine.setSample (1, i, sine.getSample (0, i));
    auto clip = clipOf (sine);
    const int found = hxv::findZeroCrossing (*clip.asset, 100, 0, 999);
    // The nearest crossing lies at 95.7. Sample 96 is about 0.039 and passes, while 95, at about
    // 0.092 in size, is over the limit, so the two checks together accept only 96.
    EXPECT_LE (std::abs (sine.getSample (0, found)), 0.07f);
    EXPECT_LE (std::abs (found - 96), 1);
}

TEST (AudioClipPlaybackTest, AShortLoopCrossfadesAcrossItsJoin)
{
    // A loop of 0.2 of a 0.1 s ramp is 20 ms long: its crossfade is a quarter of it.
    juce::AudioBuffer<float> source (2, 4800);
    for (int i = 0; i < 4800; ++i)
        source.setSample (0, i, std::sin ((float) i * 0.05f)), source.setSample (1, i, std::sin ((float) i * 0.05f));
    auto clip = clipOf (source);
    // The loop runs from sample 1920 to 2880, and the crossfade covers 240 of those 960 samples.
    // The sine is out of phase at the two ends, about 0.98 against -0.49, so a bare join would
    // jump by nearly 1.5.
    clip.info.loopEnabled = true;
    clip.info.loopStartFrac = 0.4f;
    clip.info.loopEndFrac = 0.6f;
    clip.info.durationSeconds = 1.0;
    const auto out = play (clip, 0.0, 48000);
    float worstStep = 0.0f;
    for (int i = 1; i < 48000; ++i)
        worstStep = juce::jmax (worstStep, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
    // The sine itself moves by at most 0.05 per sample; the rest of the limit is room for the
    // crossfade.
    EXPECT_LT (worstStep, 0.12f) << "no jump at the loop joins";
    // Guards against passing by silence: a plain sine has an RMS of about 0.71, and the second
    // half of the output consists of loop passes alone.
    EXPECT_GT (out.getRMSLevel (0, 24000, 24000), 0.5f);
}
