/*
 * Checks the default values of a pad and the limits that clamped applies to its fields. One set of
 * settings is pushed out of range and another holds values that are not finite, because the two
 * are handled differently. A fresh pad must pass through unchanged.
 */
#include "engine/pads/MpcPadSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST (MpcPadSettings, FreshPad)
{
    const auto pad = hxv::MpcPadSettings::forNote (42);
    EXPECT_EQ (pad.midiNote, 42);
    EXPECT_EQ (pad.rootNote, 42);
    EXPECT_EQ (pad.sourceType, hxv::MpcPadSettings::noSource);
    EXPECT_EQ (pad.volume, 1.0f);
    EXPECT_EQ (pad.gainDb, 0.0f);
    EXPECT_EQ (pad.pan, 0.0f);
    EXPECT_EQ (pad.tune, 0.0f);
    EXPECT_EQ (pad.muteGroup, 0);
    // -1 marks an unused target, since 0 is a real pad.
    for (auto target : pad.muteTargets)
        EXPECT_EQ (target, -1);
    EXPECT_EQ (pad.playMode, hxv::MpcPadSettings::oneShot);
    EXPECT_EQ (pad.polyphonyMode, hxv::MpcPadSettings::poly);
    EXPECT_EQ (pad.sliceStartSample, 0);
    EXPECT_EQ (pad.sliceEndSample, 0);
    EXPECT_EQ (pad.sampleStartFrac, 0.0f);
    EXPECT_EQ (pad.sampleEndFrac, 1.0f);
    EXPECT_EQ (pad.attackMs, 1.5f);
    EXPECT_EQ (pad.decayMs, 0.0f);
    EXPECT_EQ (pad.releaseMs, 25.0f);
    EXPECT_EQ (pad.filterCutoffHz, 20000.0f);

    // The note is held to the MIDI range of 0 to 127 when the pad is made.
    EXPECT_EQ (hxv::MpcPadSettings::forNote (200).rootNote, 127);
    EXPECT_EQ (hxv::MpcPadSettings::forNote (-3).midiNote, 0);
}

TEST (MpcPadSettings, ClampedKeepsEveryFieldInItsRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    hxv::MpcPadSettings high;
    high.midiNote = 300;
    high.rootNote = 128;
    high.sourceType = 7;
    high.volume = 2.0f;
    high.gainDb = 30.0f;
    high.pan = 1.5f;
    high.tune = 48.0f;
    high.muteGroup = 40;
    // Targets are not moved to the nearest pad: 16 and -2 become -1, because clamping 16 to 15
    // would silence a pad nobody chose.
    high.muteTargets = { 16, -2, 15, 0 };
    high.playMode = 3;
    high.polyphonyMode = 2;
    high.sliceStartSample = -10;
    high.sampleEndFrac = 1.5f;
    high.attackMs = 9000.0f;
    high.decayMs = 20000.0f;
    // This and the cutoff below lie under their lower limits, so both ends of the ranges are
    // covered.
    high.releaseMs = 0.5f;
    high.filterCutoffHz = 10.0f;

    const auto a = high.clamped();
    EXPECT_EQ (a.midiNote, 127);
    EXPECT_EQ (a.rootNote, 127);
    EXPECT_EQ (a.sourceType, 2);
    EXPECT_EQ (a.volume, 1.5f);
    EXPECT_EQ (a.gainDb, 24.0f);
    EXPECT_EQ (a.pan, 1.0f);
    EXPECT_EQ (a.tune, 24.0f);
    EXPECT_EQ (a.muteGroup, 32);
    EXPECT_EQ (a.muteTargets, (std::array<int, 4>{ -1, -1, 15, 0 }));
    EXPECT_EQ (a.playMode, 1);
    EXPECT_EQ (a.polyphonyMode, 1);
    EXPECT_EQ (a.sliceStartSample, 0);
    EXPECT_EQ (a.sampleEndFrac, 1.0f);
    EXPECT_EQ (a.attackMs, 5000.0f);
    EXPECT_EQ (a.decayMs, 10000.0f);
    EXPECT_EQ (a.releaseMs, 2.0f);
    EXPECT_EQ (a.filterCutoffHz, 80.0f);

    hxv::MpcPadSettings broken;
    broken.volume = nan;
    broken.tune = nan;
    // Infinity goes back to the default of 25 ms like the NaN fields, and not to an upper limit as
    // a large finite value would.
    broken.releaseMs = std::numeric_limits<float>::infinity();
    broken.filterCutoffHz = nan;
    const auto b = broken.clamped();
    EXPECT_EQ (b.volume, 1.0f);
    EXPECT_EQ (b.tune, 0.0f);
    EXPECT_EQ (b.releaseMs, 25.0f);
    EXPECT_EQ (b.filterCutoffHz, 20000.0f);

    const auto fresh = hxv::MpcPadSettings::forNote (50);
    // Defaults must lie inside the limits, or clamping would alter a pad that was never edited.
    const auto same = fresh.clamped();
    EXPECT_EQ (same.midiNote, 50);
    EXPECT_EQ (same.attackMs, fresh.attackMs);
    EXPECT_EQ (same.releaseMs, fresh.releaseMs);
}
} // namespace
