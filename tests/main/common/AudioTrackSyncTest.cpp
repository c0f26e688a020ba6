/*
 * Checks that audio tracks, clips and effect chains described in the project tree arrive in the
 * engine when syncAudioTracksToEngine runs. The fixture builds mixer tracks and clips directly in
 * the tree, and a test then syncs and reads the result back from the engine's audio track engine.
 * Changes to the project are followed by another sync before the engine is checked again. Repeated
 * syncs must update what is there and not add it twice.
 */
#include "main/generation/GenerationFixtures.h"

#include "engine/AudioEngine.h"
#include "main/common/AudioTrackSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

// Two units, so that swapping in a chain of one shows up in the unit count alone.
const char* const twoUnitChain = R"([{"type": "eq", "display_name": "EQ", "enabled": true, "parameters": {}},
                                     {"type": "delay", "display_name": "Echo", "enabled": true, "parameters": {}}])";

class AudioTrackSyncTest : public ::testing::Test
{
protected:
    // Passing no undo manager keeps this node out of the undo history, so an undo in a test cannot
    // remove it.
    AudioTrackSyncTest() { project.getTree().getOrCreateChildWithName (IDs::FX_CHAINS, nullptr); }

    // The index is a property separate from the id by which the engine knows the track. A negative
    // id leaves the property out altogether. The returned ValueTree shares its data with the
    // project's node, so properties set on it later still reach the project.
    juce::ValueTree addAudioTrack (int index, int audioTrackId, const juce::String& name)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, index, nullptr);
        track.setProperty (IDs::trackType, "audio", nullptr);
        track.setProperty (IDs::name, name, nullptr);

        if (audioTrackId >= 0)
            track.setProperty (IDs::audioTrackId, audioTrackId, nullptr);

        project.getMixerNode().appendChild (track, nullptr);
        return track;
    }

    // The list node is created with the track's first clip and reused after that. Only an id and a
    // path are set, so whatever else a test reads from the clip comes from the defaults.
    juce::ValueTree addClip (juce::ValueTree track, const juce::String& clipId, const juce::String& path)
    {
        juce::ValueTree clip (IDs::AUDIO_CLIP);
        clip.setProperty (IDs::clipId, clipId, nullptr);
        clip.setProperty (IDs::path, path, nullptr);
        track.getOrCreateChildWithName (IDs::AUDIO_CLIPS, nullptr).appendChild (clip, nullptr);
        return clip;
    }

    // Members are destroyed in reverse order, so the engine goes first, before the project and the
    // folder that holds its audio files.
    testsupport::TempFolder temp;
    Project::ProjectState project;
    hxv::AudioEngine engine;
};
} // namespace

TEST_F (AudioTrackSyncTest, TracksWithAnIdAboveZeroReachTheEngineClamped)
{
    auto vox = addAudioTrack (4, 7, "Vox");
    // The 1.5, 9.0 and 5.0 lie outside their ranges on purpose, while 0.5 lies inside and has to
    // come through unchanged.
    vox.setProperty (IDs::sendA, 1.5, nullptr);
    vox.setProperty (IDs::sendB, 0.5, nullptr);
    vox.setProperty (IDs::volume, 9.0, nullptr);
    vox.setProperty (IDs::hpfCutoffHz, 5.0, nullptr);
    addAudioTrack (5, 0, "Zero");
    addAudioTrack (6, -1, "No Id");

    syncAudioTracksToEngine (project, engine, {});
    // The second run must find track 7 already there; the id list below would show a duplicate.
    syncAudioTracksToEngine (project, engine, {});

    auto& tracks = engine.getAudioTrackEngine();
    // Id 0 and a missing id both keep a track out of the engine.
    EXPECT_EQ (tracks.getTrackIds(), std::vector<int> { 7 });

    hxv::AudioTrackState state;
    ASSERT_TRUE (tracks.getTrackState (7, state));
    EXPECT_EQ (state.name, "Vox");
    EXPECT_FLOAT_EQ (state.sendA, 1.0f);
    EXPECT_FLOAT_EQ (state.sendB, 0.5f);
    // The ceiling is a gain of 12 dB: 10^(12/20) is about 3.981.
    EXPECT_FLOAT_EQ (state.volume, 3.9810717f);
    EXPECT_FLOAT_EQ (state.hpfCutoffHz, 20.0f);
    // Neither this cutoff nor the monitor mode was set on the track, so these are the values a
    // sync supplies by itself.
    EXPECT_FLOAT_EQ (state.lpfCutoffHz, 20000.0f);
    EXPECT_EQ (state.monitorMode, 1);
}

TEST_F (AudioTrackSyncTest, ClipsKeepTheirDefaultsAndRelativePathsResolveAgainstTheProjectFolder)
{
    const auto folder = temp.getChildFile ("session");
    ASSERT_TRUE (folder.getChildFile ("audio").createDirectory());
    testsupport::writeSineWav (folder.getChildFile ("audio/take.wav"), 0.5f, 0.5);

    auto track = addAudioTrack (0, 3, "Guitar");
    addClip (track, "c1", "audio/take.wav");
    addClip (track, "c2", "/abs/elsewhere.wav");

    const auto firstClip = track.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
    EXPECT_EQ (audioClipInfoFromTree (firstClip, {}).path, "audio/take.wav"); // no project file yet
    // The folder does not lead to the file, so the path stays as written and is not turned into an
    // absolute one that points nowhere.
    EXPECT_EQ (audioClipInfoFromTree (firstClip, temp.getChildFile ("missing")).path, "audio/take.wav");

    const auto info = audioClipInfoFromTree (firstClip, folder);
    EXPECT_EQ (info.path, folder.getChildFile ("audio/take.wav").getFullPathName());
    EXPECT_DOUBLE_EQ (info.recordedBpm, 120.0);
    EXPECT_FLOAT_EQ (info.loopEndFrac, 1.0f);
    EXPECT_EQ (info.colour, 0xff2ec4b6u);

    syncAudioTracksToEngine (project, engine, folder);

    const auto clips = engine.getAudioTrackEngine().getClips (3);
    // The second clip's file does not exist, yet the clip is still handed over with its path.
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0].path, folder.getChildFile ("audio/take.wav").getFullPathName());
    EXPECT_NEAR (clips[0].durationSeconds, 0.5, 0.01); // decoded from the file it found
    EXPECT_EQ (clips[1].path, "/abs/elsewhere.wav");
}

TEST_F (AudioTrackSyncTest, TheAudioTrackPlaysTheProjectsChain)
{
    addAudioTrack (2, 5, "Keys");
    // The chain is keyed by the audio track id, 5, and not by the track's index, 2.
    project.getFxChains().setFxChainFromJson ("audio_track_5", twoUnitChain);

    syncAudioTracksToEngine (project, engine, {});
    auto& tracks = engine.getAudioTrackEngine();
    EXPECT_EQ (tracks.getTrackFxUnitCount (5), 2);

    project.getFxChains().setFxChainFromJson ("audio_track_5",
                                R"([{"type": "gain", "display_name": "Trim", "enabled": true, "parameters": {}}])");
    syncAudioTracksToEngine (project, engine, {});
    EXPECT_EQ (tracks.getTrackFxUnitCount (5), 1);

    // Undo restores the two-unit chain in the project, and the sync after it brings the engine
    // back in step.
    project.getUndoManager().undo();
    syncAudioTracksToEngine (project, engine, {});
    EXPECT_EQ (tracks.getTrackFxUnitCount (5), 2);
}

TEST_F (AudioTrackSyncTest, AClipWithoutAnIdIsFoundAgainAndAFileRewrittenInPlaceIsDecodedAgain)
{
    const auto wav = testsupport::writeSineWav (temp.getChildFile ("stem.wav"), 0.5f, 0.5);
    auto track = addAudioTrack (0, 2, "Stem");
    addClip (track, {}, wav.getFullPathName());
    // Lives across all the syncs below, so that a later one can tell that a file has changed since
    // an earlier one.
    ClipFileStamps stamps;

    syncAudioTracksToEngine (project, engine, {}, &stamps);
    // With no id to go by, the clip has to be recognised in another way, or this sync would add a
    // second copy.
    syncAudioTracksToEngine (project, engine, {}, &stamps);

    auto& tracks = engine.getAudioTrackEngine();
    ASSERT_EQ (tracks.getClips (2).size(), 1u);
    EXPECT_NEAR (tracks.getClips (2)[0].durationSeconds, 0.5, 0.01);

    // A stem replaced under the same name: the clip plays the new file, not the audio kept from before.
    testsupport::writeSineWav (wav, 0.5f, 1.5);
    // The two writes may fall within the same tick of the file system's clock. Moving the time
    // five seconds ahead makes the change certain to be seen.
    wav.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    syncAudioTracksToEngine (project, engine, {}, &stamps);

    ASSERT_EQ (tracks.getClips (2).size(), 1u);
    EXPECT_NEAR (tracks.getClips (2)[0].durationSeconds, 1.5, 0.01);
    tracks.collectRetired();
}
