/*
 * Checks how a chopped sample is spread over the sampler's sixteen pads, and two small helpers for
 * clock text and the capture folder. Each assignment test first puts an older sample on one pad,
 * then assigns slices and reads the pad settings back, which shows which pads are filled, reset or
 * left alone.
 */
#include "engine/pads/MpcPadSampler.h"
#include "engine/pads/PadClockTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Silence is enough here, since the tests read pad settings and never render.
hxv::PadSampleData tone (int frames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    audio->clear();
    return audio;
}
} // namespace

TEST (PadSliceAssignmentTest, FillsFromTheStartPadSkipsEmptySlicesAndResetsTheRest)
{
    hxv::MpcPadSampler sampler;
    const auto sample = tone (1000);
    // An older kit on pad 12 must not survive a fresh chop from pad 0.
    ASSERT_TRUE (sampler.setPadSample (12, sample, 0, 10, "old", 48));

    // The second slice is empty and takes no pad, so four slices fill pads 0 to 2 and pad 1 gets
    // 100 to 300.
    const std::vector<hxv::ChopSliceRange> slices { { 0, 100 }, { 100, 100 }, { 100, 300 }, { 300, 5000 } };
    const hxv::PadSlicePlacement placement { 0, 3, -6.0f, true, 2.0f, false };
    ASSERT_EQ (sampler.assignSlicesToPads (sample, slices, placement), 3);

    const auto pad1 = sampler.getPadSettings (1);
    EXPECT_EQ (pad1.sliceStartSample, 100);
    EXPECT_EQ (pad1.sliceEndSample, 300);
    EXPECT_EQ (pad1.rootNote, pad1.midiNote);
    EXPECT_EQ (pad1.polyphonyMode, hxv::MpcPadSettings::mono);
    EXPECT_EQ (pad1.muteGroup, 3);
    EXPECT_FLOAT_EQ (pad1.gainDb, -6.0f);
    EXPECT_FLOAT_EQ (pad1.tune, 2.0f);
    EXPECT_EQ (pad1.playMode, hxv::MpcPadSettings::noteOn);
    EXPECT_EQ (sampler.getPadSettings (2).sliceEndSample, 1000) << "a slice past the end is cut to the sample";
    EXPECT_FALSE (sampler.padHasSample (3));
    EXPECT_FALSE (sampler.padHasSample (12));
    // Pad indices count from 0 but default names count from 1.
    EXPECT_EQ (sampler.getPadSettings (12).name, "Pad 13");
}

TEST (PadSliceAssignmentTest, LaterStartPadKeepsEarlierPadsAndReverseFlipsTheOrder)
{
    hxv::MpcPadSampler sampler;
    const auto sample = tone (2000);
    ASSERT_TRUE (sampler.setPadSample (0, sample, 0, 50, "kept", 36));

    std::vector<hxv::ChopSliceRange> slices;

    // Slice 19 runs from 1900 to 2000, which is where the reversed order has to begin.
    for (int i = 0; i < 20; ++i)
        slices.emplace_back (i * 100, i * 100 + 100);

    // From pad 10 only six pads are left; nothing wraps to pad 0.
    const hxv::PadSlicePlacement placement { 10, 0, 0.0f, false, 0.0f, true };
    ASSERT_EQ (sampler.assignSlicesToPads (sample, slices, placement), 6);
    // Only pads from the start pad on are reset, so pad 0 survives here while pad 12 did not
    // above.
    EXPECT_EQ (sampler.getPadSettings (0).name, "kept");
    EXPECT_EQ (sampler.getPadSettings (10).sliceStartSample, 1900) << "reverse puts the last slice first";
    EXPECT_TRUE (sampler.getPadSettings (10).reverse);
    EXPECT_EQ (sampler.getPadSettings (10).playMode, hxv::MpcPadSettings::oneShot);

    EXPECT_EQ (sampler.assignSlicesToPads (nullptr, slices, placement), 0);
    EXPECT_EQ (sampler.assignSlicesToPads (sample, {}, placement), 0);
}

TEST (PadClockTimeTest, MinutesHoursAndTenths)
{
    // Rounding to tenths comes before the split into minutes, so 59.96 reads 1:00.0 and not
    // 0:60.0. Negative and NaN times read as zero.
    const std::pair<double, const char*> cases[] { { 75.0, "1:15.0" },    { 105.0, "1:45.0" }, { 0.0, "0:00.0" },
                                                   { -3.0, "0:00.0" },    { 59.96, "1:00.0" }, { 3725.4, "1:02:05.4" },
                                                   { std::nan (""), "0:00.0" } };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (hxv::formatClockTime (seconds), juce::String (text)) << seconds;

    // The folder lies beside the song file, not inside a folder named after it.
    EXPECT_EQ (hxv::resolveCapturedSamplesFolder ("/songs/a/song.orvane"), juce::File ("/songs/a/Captured Samples"));
}
