/*
 * Checks the note repeat in two layers: the free functions that turn a division and swing into
 * beat positions, and MpcNoteRepeat, which turns held pads into note events block by block. The
 * fixture describes a block at 120 bpm and 48 kHz, presses pads and collects the events written by
 * renderRepeats. Pads and the repeat switch are set before a render, and later renders continue
 * from the voices and grid the earlier ones left. Recorded hits and flash velocities are fetched
 * separately after rendering.
 */
#include "engine/pads/MpcNoteRepeat.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
TEST (NoteRepeatGrid, DivisionTable)
{
    struct Case { int division; double step; bool triplet; const char* name; };
    // Steps are in beats, and a triplet step is two thirds of the straight one before it. The last
    // two rows show that a division outside 0 to 9 falls back to 1/16.
    const Case cases[] = {
        { 0, 1.0, false, "1/4" },        { 1, 2.0 / 3.0, true, "1/4T" }, { 2, 0.5, false, "1/8" },
        { 3, 1.0 / 3.0, true, "1/8T" },  { 4, 0.25, false, "1/16" },     { 5, 1.0 / 6.0, true, "1/16T" },
        { 6, 0.125, false, "1/32" },     { 7, 1.0 / 12.0, true, "1/32T" }, { 8, 0.0625, false, "1/64" },
        { 9, 1.0 / 24.0, true, "1/64T" }, { -1, 0.25, false, "1/16" },   { 10, 0.25, false, "1/16" },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (hxv::repeatStepBeats (c.division), c.step) << c.division;
        EXPECT_EQ (hxv::isTripletDivision (c.division), c.triplet) << c.division;
        EXPECT_EQ (hxv::repeatDivisionName (c.division), juce::String (c.name)) << c.division;
    }
}

TEST (NoteRepeatGrid, SwingMovesOddStepsOfStraightDivisionsOnly)
{
    // A step index below zero is placed at beat 0.
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (-3, 4, 75.0), 0.0);
    // Swing is the odd step's place within a pair of steps, in percent. Step 3 belongs to the pair
    // starting at 0.5, which is 0.5 beat long: 50 % gives 0.75 and 75 % gives 0.875.
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (3, 4, 50.0), 0.75);
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (3, 4, 75.0), 0.5 + 1.5 * 0.25); // half a step later
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (4, 4, 75.0), 1.0);
    // Swing is held between 50 and 75, so 99 acts as 75 and 10 as 50.
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (3, 4, 99.0), hxv::repeatGridPosition (3, 4, 75.0));
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (3, 4, 10.0), 0.75);
    EXPECT_DOUBLE_EQ (hxv::repeatGridPosition (3, 5, 75.0), 0.5); // triplets ignore swing
}

TEST (NoteRepeatGrid, SnapToNearestSwungPoint)
{
    struct Case { double beat; int division; double swing; double expected; };
    // In the row for 1.30 the division is a triplet, so its 75 % swing has no effect and the
    // nearest point is step 2 at 4/3. Beats before 0 snap to 0.
    const Case cases[] = {
        { -2.0, 4, 50.0, 0.0 },
        { 0.12, 4, 50.0, 0.0 },
        { 0.13, 4, 50.0, 0.25 },
        { 0.125, 4, 50.0, 0.0 }, // a tie keeps the earlier point
        { 0.30, 4, 75.0, 0.375 }, // the swung odd point sits at 0.375
        { 0.55, 2, 50.0, 0.5 },
        { 1.30, 1, 75.0, 4.0 / 3.0 },
        { 7.99, 0, 50.0, 8.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (hxv::snapBeatToRepeatGrid (c.beat, c.division, c.swing), c.expected) << c.beat;
}

TEST (NoteRepeatGrid, DivisionFromControllerValue)
{
    // Ten divisions share the 128 controller values. The rows agree with value × 10 / 128 rounded
    // down: 12 gives 0.94 and so 0, 13 gives 1.02 and so 1. Values outside 0 to 127 take the
    // nearest end.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 0, 0 }, { 12, 0 }, { 13, 1 }, { 64, 5 }, { 115, 8 }, { 116, 9 }, { 127, 9 }, { 400, 9 } };
    for (auto [value, division] : cases)
        EXPECT_EQ (hxv::repeatDivisionFromControllerValue (value), division) << value;
}

//==============================================================================
struct RepeatFixture : ::testing::Test
{
    hxv::MpcNoteRepeat repeat;
    // renderRepeats receives a bare pointer with no size, so the array has to hold the largest
    // number of events one block can produce.
    std::array<hxv::NoteRepeatEvent, hxv::MpcNoteRepeat::maxEventsPerBlock> events {};

    // 120 bpm at 48 kHz: one beat is 24000 samples.
    static hxv::NoteRepeatBlockInfo block (double positionSeconds, int n, bool synced = true, bool record = false)
    {
        hxv::NoteRepeatBlockInfo info;
        info.sampleRate = 48000.0;
        info.numSamples = n;
        info.synced = synced;
        info.positionSeconds = positionSeconds;
        // At 120 bpm a second is two beats. Both positions must describe the same moment, so a
        // test that changes one alone does so on purpose.
        info.positionBeats = positionSeconds * 2.0;
        info.tempoBpm = 120.0;
        info.record = record;
        return info;
    }

    // The same number is passed for both pad arguments. With hasSample false the events come back
    // with padVoice false and are told apart by their note.
    void press (int pad, int note = 36, bool hasSample = true)
    {
        repeat.padDown (pad, pad, note, 0.9f, hasSample, 1, 0.0f, -1.0f, -1.0f, false, 1.0f);
    }

    // Each call writes from the first element again, so only entries below the returned count
    // belong to the latest block.
    int render (const hxv::NoteRepeatBlockInfo& info) { return repeat.renderRepeats (info, events.data()); }
};

TEST_F (RepeatFixture, HeldPadHitsEveryStepWithGateLengthAndReleases)
{
    repeat.setHeld (true);
    press (3);
    // One beat of 1/16: hits at 0, 6000, 12000, 18000; each lasts 80 % of a step (4800 samples).
    const int count = render (block (0.0, 24000));
    std::vector<std::pair<int, bool>> seen;
    for (int i = 0; i < count; ++i)
        seen.push_back ({ events[(size_t) i].sampleOffset, events[(size_t) i].noteOn });
    const std::vector<std::pair<int, bool>> expected = { { 0, true }, { 4800, false }, { 6000, true }, { 10800, false },
                                                         { 12000, true }, { 16800, false }, { 18000, true }, { 22800, false } };
    EXPECT_EQ (seen, expected);
    EXPECT_EQ (events[0].deckPad, 3);
    EXPECT_TRUE (events[0].padVoice);
    EXPECT_FLOAT_EQ (events[0].velocity, 0.9f);
    // Event 2 is the second hit: 6000 of 24000 samples is 0.25 beat, and its 4800-sample gate is
    // 0.2 beat.
    EXPECT_DOUBLE_EQ (events[2].beatPosition, 0.25);
    EXPECT_DOUBLE_EQ (events[2].lengthBeats, 0.2);
    // Taking the flash velocity also clears it, so a second call without a new hit gives 0.
    EXPECT_FLOAT_EQ (repeat.takeFlashVelocity (3), 0.9f);
    EXPECT_FLOAT_EQ (repeat.takeFlashVelocity (3), 0.0f);
}

TEST_F (RepeatFixture, BlockSplitGridMatchesOneBlock)
{
    repeat.setHeld (true);
    press (0);
    std::vector<double> hits;
    // 48 blocks of 500 samples make one beat, and each 1/16 line falls on the first sample of a
    // block (6000 is block 12). Rounding of the position in seconds must neither drop such a hit
    // nor play it twice.
    for (int b = 0; b < 48; ++b)
    {
        const int count = render (block (b * 500 / 48000.0, 500));
        for (int i = 0; i < count; ++i)
            if (events[(size_t) i].noteOn)
                hits.push_back (b * 500 + events[(size_t) i].sampleOffset);
    }
    EXPECT_EQ (hits, (std::vector<double> { 0, 6000, 12000, 18000 }));
}

TEST_F (RepeatFixture, ReleaseComesBeforeHitAtTheSameOffset)
{
    repeat.setHeld (true);
    repeat.setDivision (8); // 1/64: a step of 1500 samples
    press (1);
    // The gate is 80 % of 1500, or 1200 samples, so pad 1 is still sounding when these 1000
    // samples end.
    render (block (0.0, 1000));
    // The next block starts on a grid line: pad 0's first hit and pad 1's release (its pad went up)
    // both fall on offset 0; pad 0 is scanned first, so the release has to be moved ahead of it.
    repeat.padUp (1);
    press (0);
    const int count = render (block (1500 / 48000.0, 1000));
    ASSERT_GE (count, 2);
    EXPECT_FALSE (events[0].noteOn);
    EXPECT_EQ (events[0].deckPad, 1);
    EXPECT_EQ (events[0].sampleOffset, 0);
    EXPECT_TRUE (events[1].noteOn);
    EXPECT_EQ (events[1].deckPad, 0);
    EXPECT_EQ (events[1].sampleOffset, 0);
}

TEST_F (RepeatFixture, EventsAreCappedPerBlock)
{
    repeat.setHeld (true);
    repeat.setDivision (9); // 1/64T: 1000 samples a step
    // A step is 1/24 beat, so 10000 samples hold 10 hits for each of the 16 pads, 160 before
    // releases are counted.
    for (int pad = 0; pad < 16; ++pad)
        press (pad);
    // 16 pads × 10 steps with releases is far beyond the cap.
    EXPECT_EQ (render (block (0.0, 10000)), hxv::MpcNoteRepeat::maxEventsPerBlock);
    // Events stay in time order even when the cap cuts the list short.
    for (int i = 1; i < hxv::MpcNoteRepeat::maxEventsPerBlock; ++i)
        ASSERT_LE (events[(size_t) i - 1].sampleOffset, events[(size_t) i].sampleOffset);
}

TEST_F (RepeatFixture, TransportStartFlushesSoundingVoices)
{
    repeat.setHeld (true);
    press (2);
    // Without sync the grid starts at the press, so the hit comes at once. Its 4800-sample gate
    // outlasts the 100 samples rendered, which leaves a voice for the next block to release.
    ASSERT_GT (render (block (0.0, 100, false)), 0); // free-running hit at once
    // The transport starts at beat 10.1: the sounding hit is released at 0, no stale step replays.
    const int count = render (block (5.05, 100, true));
    ASSERT_GE (count, 1);
    EXPECT_FALSE (events[0].noteOn);
    EXPECT_EQ (events[0].sampleOffset, 0);
    for (int i = 1; i < count; ++i)
        EXPECT_FALSE (events[(size_t) i].noteOn); // 10.1 is between grid lines: wait for 10.25
}

TEST_F (RepeatFixture, RepeatOffReleasesAndPadUpStops)
{
    repeat.setHeld (true);
    press (4, 40, false);
    render (block (0.0, 100));
    repeat.setHeld (false);
    // Only the release is due: the hit from the first block has not reached the end of its gate,
    // and no new one may start.
    ASSERT_EQ (render (block (100 / 48000.0, 100)), 1);
    EXPECT_FALSE (events[0].noteOn);
    EXPECT_FALSE (events[0].padVoice);
    EXPECT_EQ (events[0].note, 40);

    // The latch is on from here. The last render covers four 1/16 lines, so it is the pad going up
    // that has to keep them silent.
    repeat.setLatched (true);
    render (block (200 / 48000.0, 100));
    repeat.padUp (4);
    const int count = render (block (300 / 48000.0, 24000));
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE (events[(size_t) i].noteOn);
}

TEST_F (RepeatFixture, RecordedHitsLandAtTheSongPositionWhenFreeRunning)
{
    repeat.setHeld (true);
    press (5, 50);
    auto info = block (0.0, 12000, false, true);
    // The block is not synced, so the grid starts at the press, but the recorded beats must count
    // from the song position. 12000 samples hold two hits, at 8.0 and 8.25; the one due at sample
    // 12000 belongs to the next block.
    info.positionBeats = 8.0;
    render (info);
    std::vector<hxv::NoteRepeatRecordedHit> hits;
    ASSERT_EQ (repeat.drainRecordedHits (hits), 2);
    EXPECT_DOUBLE_EQ (hits[0].beatPosition, 8.0);
    EXPECT_DOUBLE_EQ (hits[1].beatPosition, 8.25);
    EXPECT_TRUE (hits[0].phraseStart);
    EXPECT_FALSE (hits[1].phraseStart);
    EXPECT_TRUE (hits[0].freeRunning);
    EXPECT_EQ (hits[0].velocity, 114); // 0.9 × 127
    EXPECT_EQ (hits[0].padIndex, 5);
    // Draining empties the queue, so the same hits are not handed out twice.
    EXPECT_EQ (repeat.drainRecordedHits (hits), 0);
}

TEST_F (RepeatFixture, NothingWithoutSampleRateOrBuffer)
{
    // A hit is due at beat 0 in these calls, so the zeros come from the missing rate, buffer or
    // length and not from an idle repeat.
    repeat.setHeld (true);
    press (0);
    auto info = block (0.0, 100);
    info.sampleRate = 0.0;
    EXPECT_EQ (render (info), 0);
    EXPECT_EQ (repeat.renderRepeats (block (0.0, 100), nullptr), 0);
    EXPECT_EQ (render (block (0.0, 0)), 0);
}
} // namespace

namespace
{
TEST_F (RepeatFixture, TempoAndRateAreClampedBeforeTheGridIsPlaced)
{
    struct Case { double tempo, rate; int secondHit; };
    // The second 1/16 hit: 6000 samples at 120 bpm; 300 bpm at most (2400); rate 4 at most.
    const Case cases[] = { { 0.0, 1.0, 6000 }, { 500.0, 1.0, 2400 }, { 120.0, 8.0, 1500 }, { 120.0, 0.0, 6000 }, { 10.0, 1.0, 24000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempo);
        // A new object for each case keeps the grid and sounding voices of the last one out of the
        // result.
        hxv::MpcNoteRepeat fresh;
        fresh.setHeld (true);
        fresh.padDown (0, 0, 36, 0.9f, true, 0, 0.0f, -1.0f, -1.0f, false, 1.0f);
        // The block is longer than 24000 samples so that the second hit at the slowest tempo still
        // falls inside it.
        auto info = block (0.0, 30000);
        info.tempoBpm = c.tempo;
        info.rate = c.rate;
        const int count = fresh.renderRepeats (info, events.data());
        std::vector<int> hits;
        for (int i = 0; i < count; ++i)
            if (events[(size_t) i].noteOn)
                hits.push_back (events[(size_t) i].sampleOffset);
        ASSERT_GE (hits.size(), 2u);
        EXPECT_EQ (hits[0], 0);
        EXPECT_EQ (hits[1], c.secondHit);
    }
}

TEST_F (RepeatFixture, SwungHitsAndTheirGatesFollowTheSwungGrid)
{
    repeat.setHeld (true);
    repeat.setSwingPercent (75.0);
    press (0);
    const int count = render (block (0.0, 24000));
    std::vector<double> hits;
    for (int i = 0; i < count; ++i)
        if (events[(size_t) i].noteOn)
            hits.push_back (events[(size_t) i].beatPosition);
    // Odd steps move half a step later: 0.25 to 0.375 and 0.75 to 0.875.
    EXPECT_EQ (hits, (std::vector<double> { 0.0, 0.375, 0.5, 0.875 }));
    // Each gate is 80 % of the distance to the next swung point.
    for (int i = 0; i < count; ++i)
    {
        // 0.375 is exact in binary, so comparing with == finds the hit. The list check above has
        // already shown that it is there.
        if (events[(size_t) i].noteOn && events[(size_t) i].beatPosition == 0.375)
        {
            EXPECT_DOUBLE_EQ (events[(size_t) i].lengthBeats, 0.125 * 0.8);
        }
    }
}
} // namespace
