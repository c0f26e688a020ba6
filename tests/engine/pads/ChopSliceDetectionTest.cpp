/*
 * Checks how detectChopSlices cuts a buffer into sample ranges by mode, region, tempo and
 * zero-crossing snap. Synthetic audio with known hit times or a known sine goes in, and the
 * returned start and end pairs are compared with counts and positions worked out by hand.
 */
#include "engine/pads/ChopSliceDetection.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

/** Silence with a short burst at each of the given seconds. */
juce::AudioBuffer<float> hits (double seconds, std::initializer_list<double> at)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    audio.clear();

    // A burst needs 2000 samples of room after its time. The last one used here starts at 6.2 s
    // and ends near 6.25 s, well inside the 8 s buffer.
    for (const double t : at)
        for (int i = 0; i < 2000; ++i)
            audio.setSample (0, (int) (t * rate) + i, 0.8f * (1.0f - (float) i / 2000.0f) * ((i % 2) ? 1.0f : -1.0f));

    return audio;
}

// Ends are exclusive: each equals the next start, so no sample is lost or shared. An empty list
// passes, which is why the caller asserts the count first.
void expectContiguous (const std::vector<hxv::ChopSliceRange>& slices)
{
    for (size_t i = 1; i < slices.size(); ++i)
        EXPECT_EQ (slices[i].first, slices[i - 1].second);

    for (const auto& [start, end] : slices)
        EXPECT_LT (start, end);
}
} // namespace

TEST (ChopSliceDetectionTest, ModesCountsAndRegions)
{
    const auto audio = hits (8.0, { 0.0, 1.0, 2.5, 4.0, 6.2 });
    const auto frames = (juce::int64) audio.getNumSamples();

    struct Case
    {
        int mode;
        bool region;
        float from, to;
        size_t count;
    };
    // At 120 BPM a beat is 0.5 s: 16, 8 and 4 slices per 8 s for one, two and four beats.
    const Case cases[]{
        { 0, false, 0.0f, 1.0f, 16 }, { 2, false, 0.0f, 1.0f, 16 }, { 3, false, 0.0f, 1.0f, 8 },
        { 4, false, 0.0f, 1.0f, 4 },  { 1, false, 0.0f, 1.0f, 5 },  { 0, true, 0.5f, 1.0f, 16 },
        { 4, true, 0.5f, 1.0f, 2 },   { 7, false, 0.0f, 1.0f, 16 },
    };

    // The region from 0.5 to 1.0 leaves 4 s, so four-beat slices of 2 s drop from 4 to 2, while
    // mode 0 still divides it into 16.
    for (const auto& c : cases)
    {
        hxv::ChopDetectionOptions options;
        options.mode = c.mode;
        options.useRegion = c.region;
        options.regionStart = c.from;
        options.regionEnd = c.to;
        const auto slices = hxv::detectChopSlices (audio, rate, frames, options);
        SCOPED_TRACE ("mode " + juce::String (c.mode) + (c.region ? " region" : ""));
        ASSERT_EQ (slices.size(), c.count);
        expectContiguous (slices);
        EXPECT_EQ (slices.front().first, (juce::int64) (c.from * (float) frames));
        EXPECT_EQ (slices.back().second, frames);
    }

    // Transients start where the hits are, within one analysis window.
    hxv::ChopDetectionOptions transient;
    transient.mode = 1;
    const auto slices = hxv::detectChopSlices (audio, rate, frames, transient);
    ASSERT_EQ (slices.size(), 5u);
    EXPECT_NEAR ((double) slices[2].first / rate, 2.5, 0.011);
    EXPECT_NEAR ((double) slices[4].first / rate, 6.2, 0.011);

    // Sixty-four slices at most; too short a sample gives none.
    hxv::ChopDetectionOptions many;
    // At 960 BPM a beat is 0.0625 s, so 8 s would hold 128 one-beat slices without the limit.
    many.mode = 2;
    many.tempo = 960.0;
    EXPECT_EQ (hxv::detectChopSlices (audio, rate, frames, many).size(), 64u);
    juce::AudioBuffer<float> one (1, 1);
    EXPECT_TRUE (hxv::detectChopSlices (one, rate, 1, {}).empty());
}

TEST (ChopSliceDetectionTest, ZeroCrossingSnapMovesInnerStartsOntoACrossing)
{
    juce::AudioBuffer<float> audio (1, 44100);

    // The sine crosses zero every 441 samples and an equal cut falls every 11025, which is 25 ×
    // 441. Without the 0.7 phase the cuts would already lie on crossings; with it the nearest one
    // is about 98 samples away.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, std::sin (2.0f * juce::MathConstants<float>::pi * 50.0f * (float) i / 44100.0f + 0.7f));

    hxv::ChopDetectionOptions options;
    options.sliceCount = 4;
    options.zeroCrossingSnap = true;
    const auto slices = hxv::detectChopSlices (audio, rate, audio.getNumSamples(), options);
    ASSERT_EQ (slices.size(), 4u);
    EXPECT_EQ (slices[0].first, 0);

    // The first slice stays at 0 and has no sample before it to compare, so the check begins with
    // the second.
    for (size_t i = 1; i < slices.size(); ++i)
    {
        const auto f = slices[i].first;
        EXPECT_NE (audio.getSample (0, (int) f - 1) <= 0.0f, audio.getSample (0, (int) f) <= 0.0f) << i;
        // 5 ms is 220 samples here, about half the distance between two crossings.
        EXPECT_LE (std::abs (f - (juce::int64) (i * 11025)), (juce::int64) (0.005 * rate));
    }
}
