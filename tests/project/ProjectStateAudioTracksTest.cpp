/*
 * Runs edits on the audio tracks and clips of a fresh ProjectState and checks what ends up in its
 * tree, in the getters' answers and in the undo history. The fixture builds one audio track with
 * one clip and then clears the history, so undo checks speak of the test's own edits. The track
 * and clip handles point at live tree nodes and follow edits and undo without being fetched again.
 * Where a test needs a value that a setter would limit, it writes the property straight into the
 * node with a null undo manager, which leaves no step.
 */
#include "project/AudioClipRules.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

#include <limits>

namespace IDs = Project::IDs;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class AudioTracksTest : public ::testing::Test
{
protected:
    // Audio track at index 4, one clip from beat 4, 8 s long, 1 s into its file.
    AudioTracksTest()
    {
        // The empty name asks for a generated one, here Audio 1. A new state already has MIDI
        // tracks 0 to 3, so this track lands at index 4.
        track = state.getTracks().addAudioTrack ({}, false);
        // At 120 BPM a beat lasts 0.5 s, so the 8 s cover 16 beats and the clip ends at beat 20.
        // The split cases depend on these numbers.
        clip = state.getAudioClips().addAudioClip (4,
                                   "clip-a",
                                   "Vox",
                                   "/audio/vox.wav",
                                   4.0,
                                   120.0,
                                   1.0,
                                   8.0,
                                   0.0f,
                                   0.5,
                                   2.0,
                                   false,
                                   0xff336699,
                                   true);
        // Adding the track and the clip leaves undo steps. Without this, canUndo would stay true
        // after a refused edit, and one undo too many would remove the fixture's own clip.
        state.undoManager.clearUndoHistory();
    }

    // A missing property comes back as a void var, which converts to 0.0, so an expected 0.0 does
    // not tell a stored zero from a property that was not written.
    double get (const juce::ValueTree& node, const juce::Identifier& property) const
    {
        return node.getProperty (property);
    }

    Project::ProjectState state;
    juce::ValueTree track, clip;
};

TEST_F (AudioTracksTest, TracksGetIndexesIdsAndNamesOfTheirOwn)
{
    EXPECT_EQ ((int) track.getProperty (IDs::index), 4);
    EXPECT_EQ ((int) track.getProperty (IDs::audioTrackId), 1);
    EXPECT_EQ (track.getProperty (IDs::name).toString(), "Audio 1");
    EXPECT_EQ (track.getProperty (IDs::trackType).toString(), "audio");

    auto second = state.getTracks().addAudioTrack ({}, true);
    EXPECT_EQ ((int) second.getProperty (IDs::index), 5);
    EXPECT_EQ ((int) second.getProperty (IDs::audioTrackId), 2);
    EXPECT_EQ (second.getProperty (IDs::name).toString(), "Audio 2");
    EXPECT_TRUE ((bool) second.getProperty (IDs::stereoInput));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Add Audio Track");
    EXPECT_EQ (state.getAudioClips().getTrackByAudioTrackId (2), second);

    // The largest id is handed out again after its track is gone; a gap below it stays.
    ASSERT_TRUE (state.getTracks().deleteTrack (5));
    EXPECT_EQ ((int) state.getTracks().addAudioTrack ("Guitar", false).getProperty (IDs::audioTrackId), 2);
    ASSERT_TRUE (state.getTracks().deleteTrack (4));
    // Id 1 is free now, but Guitar, which moved down to index 4, still holds 2, so the next id is
    // 2 + 1 = 3. Filling the gap would give 1.
    EXPECT_EQ ((int) state.getTracks().addAudioTrack ({}, false).getProperty (IDs::audioTrackId), 3);

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_FALSE (state.getAudioClips().getTrackByAudioTrackId (3).isValid());
}

TEST_F (AudioTracksTest, ClipsAreStoredWithTheirValuesClamped)
{
    EXPECT_EQ (state.getAudioClips().findAudioClip ("clip-a"), clip);
    EXPECT_FALSE (state.getAudioClips().findAudioClip ({}).isValid());

    // Timing and gain are out of range here: start, offset and duration are raised to 0, a tempo
    // of 0 becomes 120, and -80 dB becomes -60. The empty id is replaced by a generated one.
    auto generated = state.getAudioClips().addAudioClip (4,
                                         {},
                                         "Take",
                                         "/t.wav",
                                         -2.0,
                                         0.0,
                                         -1.0,
                                         -3.0,
                                         -80.0f,
                                         -1.0,
                                         -1.0,
                                         true,
                                         0xffffffff,
                                         true);
    const auto id = generated.getProperty (IDs::clipId).toString();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (get (generated, IDs::startBeats), 0.0);
    EXPECT_EQ (get (generated, IDs::recordedBpm), 120.0);
    EXPECT_EQ (get (generated, IDs::sourceOffsetSeconds), 0.0);
    EXPECT_EQ (get (generated, IDs::durationSeconds), 0.0);
    EXPECT_EQ (get (generated, IDs::gainDb), -60.0);
    EXPECT_EQ ((juce::int64) generated.getProperty (IDs::colour), (juce::int64) 0xffffffff);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Add Audio Clip");

    // A MIDI track gets no clip and no clip list.
    EXPECT_FALSE (state.getAudioClips().addAudioClip (0, {}, "x", "/x.wav", 0, 120, 0, 1, 0, 0, 0, false, 0, true).isValid());
    // The refusal must come before the list is created, or an empty AUDIO_CLIPS node would stay on
    // the MIDI track.
    EXPECT_FALSE (state.getTracks().getTrack (0).getChildWithName (IDs::AUDIO_CLIPS).isValid());

    state.undoManager.clearUndoHistory();
    EXPECT_FALSE (state.getAudioClips().moveAudioClip ("nope", 1.0));
    EXPECT_FALSE (state.undoManager.canUndo()); // a refused edit leaves no step
    ASSERT_TRUE (state.getAudioClips().moveAudioClip ("clip-a", -3.0));
    EXPECT_EQ (get (clip, IDs::startBeats), 0.0);
}

TEST_F (AudioTracksTest, FadesNeverOutgrowTheClip)
{
    struct Case
    {
        double duration, fadeIn, fadeOut, storedIn, storedOut;
    };
    // The fade-in is limited to the clip first, and the fade-out gets what is left. With 2 s and
    // 1.5 s each, the fade-out drops to 2 - 1.5 = 0.5. In the second row -1 becomes 0, which
    // leaves the full 2 s for the fade-out.
    const Case cases[] = {
        { 2.0, 1.5, 1.5, 1.5, 0.5 }, // the fade-in wins
        { 2.0, -1.0, 3.0, 0.0, 2.0 },
        { 0.0, 5.0, 7.0, 5.0, 7.0 }, // no duration: only the lower bound
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.duration);
        clip.setProperty (IDs::durationSeconds, c.duration, nullptr);
        ASSERT_TRUE (state.getAudioClips().setAudioClipFades ("clip-a", c.fadeIn, c.fadeOut));
        EXPECT_EQ (get (clip, IDs::fadeInSeconds), c.storedIn);
        EXPECT_EQ (get (clip, IDs::fadeOutSeconds), c.storedOut);
    }

    clip.setProperty (IDs::fadeInSeconds, 0.8, nullptr);
    clip.setProperty (IDs::fadeOutSeconds, 0.6, nullptr);
    // Shortening the clip to 1 s fits the fades again: the fade-in of 0.8 s still fits, and the
    // fade-out is cut to 1 - 0.8.
    ASSERT_TRUE (state.getAudioClips().trimAudioClip ("clip-a", 2.0, 0.5, 1.0));
    EXPECT_EQ (get (clip, IDs::fadeInSeconds), 0.8);
    EXPECT_NEAR (get (clip, IDs::fadeOutSeconds), 0.2, 1e-12);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Trim Audio Clip");
}

TEST_F (AudioTracksTest, SplittingUsesTheTempo)
{
    // Beat 6 is 2 beats after the start, which is 1 s at 120 BPM. The first part keeps 1 s, and
    // the second starts 1 + 1 = 2 s into the file and plays the remaining 8 - 1 = 7 s.
    ASSERT_TRUE (state.getAudioClips().splitAudioClip ("clip-a", 6.0, 120.0));
    const auto clips = track.getChildWithName (IDs::AUDIO_CLIPS);
    ASSERT_EQ (clips.getNumChildren(), 2);
    const auto second = clips.getChild (1);

    EXPECT_EQ (clip.getProperty (IDs::clipId).toString(), "clip-a");
    EXPECT_EQ (get (clip, IDs::durationSeconds), 1.0);
    // Fades stay with the outer edges: the first part keeps the fade-in, the second takes the
    // fade-out, and both edges at the cut get 0.
    EXPECT_EQ (get (clip, IDs::fadeInSeconds), 0.5);
    EXPECT_EQ (get (clip, IDs::fadeOutSeconds), 0.0);
    EXPECT_NE (second.getProperty (IDs::clipId).toString(), "clip-a");
    EXPECT_EQ (get (second, IDs::startBeats), 6.0);
    EXPECT_EQ (get (second, IDs::sourceOffsetSeconds), 2.0);
    EXPECT_EQ (get (second, IDs::durationSeconds), 7.0);
    EXPECT_EQ (get (second, IDs::fadeInSeconds), 0.0);
    EXPECT_EQ (get (second, IDs::fadeOutSeconds), 2.0);
    EXPECT_EQ (second.getProperty (IDs::path).toString(), "/audio/vox.wav");

    // One step brings the whole clip back.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (clips.getNumChildren(), 1);
    EXPECT_EQ (get (clip, IDs::durationSeconds), 8.0);
    EXPECT_EQ (get (clip, IDs::fadeOutSeconds), 2.0);
    EXPECT_FALSE (state.undoManager.canUndo());

    struct Case
    {
        double beat, tempo;
        bool splits;
        double firstDuration;
    };
    // A split needs a point inside the clip, which ends at beat 20, and not too close to its
    // start. At tempo 320 the one beat from 4 to 5 lasts 60 / 320 = 0.1875 s. NaN is treated like
    // 0 and counts as 120.
    const Case cases[] = {
        { 4.08, 120.0, false, 0 },    // 0.04 s after the start
        { 3.0, 120.0, false, 0 },     // before the clip
        { 20.1, 120.0, false, 0 },    // beyond its end
        { 5.0, 0.0, true, 0.5 },      // tempo 0 counts as 120
        { 5.0, 500.0, true, 0.1875 }, // 500 is limited to 320
        { 5.0, std::numeric_limits<double>::quiet_NaN(), true, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        SCOPED_TRACE (c.tempo);
        EXPECT_EQ (state.getAudioClips().splitAudioClip ("clip-a", c.beat, c.tempo), c.splits);
        EXPECT_EQ (get (clip, IDs::durationSeconds), c.splits ? c.firstDuration : 8.0);
        if (c.splits)
            state.undoManager.undo();
    }
}

TEST_F (AudioTracksTest, LoopWindowsAreAlwaysUsable)
{
    struct Case
    {
        float start, end, storedStart, storedEnd;
    };
    // The start is kept within 0 to 0.99 and the end at least 0.01 above it, up to 1. So 0.995
    // becomes 0.99 and its end rises to 1.0, while 0.502 rises to 0.51. An infinite start counts
    // as 0 and a NaN end as 1.
    const Case cases[] = {
        { 0.995f, 0.5f, 0.99f, 1.0f }, { 0.5f, 0.502f, 0.5f, 0.51f }, { -1.0f, nan, 0.0f, 1.0f },
        { inf, 0.0f, 0.0f, 0.01f },    { 0.2f, 0.6f, 0.2f, 0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        state.getAudioClips().setAudioClipLooplet (4, "clip-a", true, c.start, c.end, true);
        bool enabled = false, reverse = false;
        float start = -1, end = -1;
        ASSERT_TRUE (state.getAudioClips().getAudioClipLooplet ("clip-a", enabled, start, end, reverse));
        EXPECT_TRUE (enabled);
        EXPECT_TRUE (reverse);
        EXPECT_NEAR (start, c.storedStart, 1e-6);
        EXPECT_NEAR (end, c.storedEnd, 1e-6);
    }

    // A window loaded from a file is brought into range when read.
    clip.setProperty (IDs::loopStartFrac, "0.7", nullptr);
    clip.setProperty (IDs::loopEndFrac, "0.1", nullptr);
    bool enabled, reverse;
    float start, end;
    ASSERT_TRUE (state.getAudioClips().getAudioClipLooplet ("clip-a", enabled, start, end, reverse));
    EXPECT_NEAR (start, 0.7f, 1e-6);
    EXPECT_NEAR (end, 0.71f, 1e-6);
    EXPECT_FALSE (state.getAudioClips().getAudioClipLooplet ("nope", enabled, start, end, reverse));
    // A failed lookup still fills the outputs: end goes from 0.71 to the default 1.0.
    EXPECT_EQ (end, 1.0f);
}

TEST_F (AudioTracksTest, LoopletByNumberPrefersAClipNamedByTheNumber)
{
    for (auto* id : { "x", "y", "2" })
        state.getAudioClips().addAudioClip (4, id, id, "/a.wav", 0, 120, 0, 4, 0, 0, 0, false, 0, true);

    // Clips in order: clip-a, x, y, "2". Number 2 names the last one by id.
    state.getAudioClips().setAudioClipLoopletByNumber (4, 2, true, 0.25f, 0.75f, false);
    EXPECT_TRUE ((bool) state.getAudioClips().findAudioClip ("2").getProperty (IDs::loopEnabled));
    EXPECT_FALSE ((bool) state.getAudioClips().findAudioClip ("y").getProperty (IDs::loopEnabled));

    // No clip has the id 1, so the number counts as a position from 0 and finds x.
    state.getAudioClips().setAudioClipLoopletByNumber (4, 1, true, 0.25f, 0.75f, false);
    EXPECT_TRUE ((bool) state.getAudioClips().findAudioClip ("x").getProperty (IDs::loopEnabled));
    state.getAudioClips().setAudioClipLoopletByNumber (0, 0, true, 0.25f, 0.75f, false); // a MIDI track
    state.getAudioClips().setAudioClipLoopletByNumber (4, -1, true, 0.25f, 0.75f, false);
    // clip-a is at position 0, where a number of -1 raised to 0, or a call that ignored the track,
    // would land.
    EXPECT_FALSE ((bool) clip.getProperty (IDs::loopEnabled));
}

TEST_F (AudioTracksTest, FilterCutoffsAndTrimAreClampedAndOnlyForAudioTracks)
{
    struct Case
    {
        float highPass, lowPass, storedHigh, storedLow;
    };
    // A negative or NaN high-pass is stored as 0, and other values are limited to 20 to 2000. The
    // low-pass is limited to 400 to 20000, and a non-finite value gives 20000.
    const Case cases[] = {
        { 10.0f, 100.0f, 20.0f, 400.0f },         { -5.0f, inf, 0.0f, 20000.0f },
        { 5000.0f, 30000.0f, 2000.0f, 20000.0f }, { nan, nan, 0.0f, 20000.0f },
        { 120.0f, 8000.0f, 120.0f, 8000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.highPass);
        state.getAudioClips().setAudioTrackFilterCutoffs (4, c.highPass, c.lowPass);
        EXPECT_EQ (state.getAudioClips().getAudioTrackHpfCutoffHz (4), c.storedHigh);
        EXPECT_EQ (state.getAudioClips().getAudioTrackLpfCutoffHz (4), c.storedLow);
    }

    state.getAudioClips().setAudioTrackGainTrim (4, 30.0f);
    EXPECT_EQ (state.getAudioClips().getAudioTrackGainTrimDb (4), 24.0f);
    track.setProperty (IDs::gainTrimDb, "-40", nullptr); // as a file would hold it
    // The setter was bypassed, so the getter itself has to parse the text and limit it to -24.
    EXPECT_EQ (state.getAudioClips().getAudioTrackGainTrimDb (4), -24.0f);

    state.undoManager.clearUndoHistory();
    state.getAudioClips().setAudioTrackFilterCutoffs (0, 100.0f, 1000.0f);
    state.getAudioClips().setAudioTrackGainTrim (0, 3.0f);
    EXPECT_FALSE (state.getTracks().getTrack (0).hasProperty (IDs::hpfCutoffHz));
    EXPECT_EQ (state.getAudioClips().getAudioTrackLpfCutoffHz (0), 20000.0f);
    EXPECT_FALSE (state.getAudioClips().setAudioTrackParameter (0, IDs::armed, true));
    EXPECT_FALSE (state.undoManager.canUndo());

    ASSERT_TRUE (state.getAudioClips().setAudioTrackParameter (4, IDs::inputTrimDb, 99.0)); // stored as given
    EXPECT_EQ (get (track, IDs::inputTrimDb), 99.0);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Update Audio Track Parameter");
}

TEST_F (AudioTracksTest, DuplicateMuteGainAndDelete)
{
    // The original covers beats 4 to 20, so a copy at 12 overlaps it; duplicating neither refuses
    // nor moves such a clip.
    auto copy = state.getAudioClips().duplicateAudioClip ("clip-a", 12.0);
    ASSERT_TRUE (copy.isValid());
    EXPECT_EQ (get (copy, IDs::startBeats), 12.0);
    EXPECT_EQ (get (copy, IDs::durationSeconds), 8.0);
    EXPECT_NE (copy.getProperty (IDs::clipId), clip.getProperty (IDs::clipId));
    EXPECT_EQ (track.getChildWithName (IDs::AUDIO_CLIPS).indexOf (copy), 1);

    ASSERT_TRUE (state.getAudioClips().setAudioClipMuted ("clip-a", true));
    ASSERT_TRUE (state.getAudioClips().setAudioClipGain ("clip-a", 40.0f));
    EXPECT_TRUE ((bool) clip.getProperty (IDs::clipMuted));
    EXPECT_EQ (get (clip, IDs::gainDb), 24.0);

    ASSERT_TRUE (state.getAudioClips().deleteAudioClip ("clip-a"));
    // The clip handle keeps its node alive after the removal, so the deletion has to be checked by
    // a lookup in the tree.
    EXPECT_FALSE (state.getAudioClips().findAudioClip ("clip-a").isValid());
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Delete Audio Clip");
    EXPECT_FALSE (state.getAudioClips().deleteAudioClip ("clip-a"));
}
} // namespace
