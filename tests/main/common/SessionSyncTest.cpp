/*
 * Runs SessionSync between a real project and a real audio engine and checks what passes from one
 * to the other: gains for quiet audio clips, and effect chains for buses, MIDI tracks and audio
 * tracks. It also checks two yes-or-no answers, whether a master export needs a new bounce and
 * whether the session holds anything worth keeping. The tests change the project first, then call
 * sync, then read the engine or the project back. The fixture is built anew for each test, so no
 * chain or clip carries over.
 */
#include "main/common/SessionSync.h"

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "engine/tracks/AudioClipInfo.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/EngineRoad.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace IDs = Project::IDs;

/** A stereo 1 kHz sine of the given amplitude, written as a 24-bit WAV. */
juce::File writeSine (const juce::File& file, float amplitude, double seconds = 1.0, double rate = 44100.0)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);

    for (int i = 0; i < length; ++i)
    {
        // The phase is worked out from the sample number in double precision, so no error adds up
        // along the file. Both channels get the same value, which gives them the same peak and
        // RMS.
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }

    // Callers name subfolders such as "clips" and "out" that do not exist yet.
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    // The writer owns the stream. The WAV is complete only once the writer is destroyed on return,
    // so the file must not be read before then.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// Holds one AppState, one engine and the SessionSync that joins them. The members depend on their
// order: temp comes first because the settings file lies in it, and sync comes last so that it is
// destroyed while the state and the engine it was given still exist.
class SessionSyncTest : public ::testing::Test
{
protected:
    SessionSyncTest() { engine.prepareToPlay (512, 44100.0); }

    /** A MIDI track with a name, an index and a channel, straight into the mixer. */
    juce::ValueTree addMidiTrack (int index, int channel)
    {
        juce::ValueTree track (IDs::TRACK);
        // The index is free to differ from the place in the mixer and from the channel. Chain keys
        // are made from the index, engine slots are found by channel.
        track.setProperty (IDs::index, index, nullptr);
        track.setProperty (IDs::name, "Track " + juce::String (index + 1), nullptr);
        track.setProperty (IDs::midiChannel, channel, nullptr);
        project().getMixerNode().appendChild (track, nullptr);
        return track;
    }

    // Removes the tracks the project already has, so that each channel is used only by tracks the
    // test adds. It counts down because a removal shifts the children behind it.
    void clearTracks()
    {
        auto mixer = project().getMixerNode();

        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);
    }

    juce::String trackChain (int channel)
    {
        // A channel without a slot and a slot without a chain both give an empty string, so an
        // empty result means that no effects run there.
        auto* slot = engine.getSlots().getTrackSlot (channel);
        const auto chain = slot != nullptr ? slot->getFxChain() : nullptr;
        return chain != nullptr ? chain->getStateJson() : juce::String();
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    SessionSync sync { appState, engine };
};

// The two chains hold one unit each, with different ids and types. That lets a test tell which
// chain arrived, by its type in the state text or by its id in the engine.
const juce::String gainUnit = R"([{"id": "g1", "type": "gain", "enabled": true, "parameters": {"gain_db": -3}}])";
const juce::String compressorUnit = R"([{"id": "c1", "type": "compressor", "enabled": true, "parameters": {}}])";
} // namespace

TEST_F (SessionSyncTest, AutoLevelBringsQuietClipsTowardsTheTargets)
{
    struct Case
    {
        const char* name;
        float amplitude;
        double expectedGainDb;   // 0: left alone
    };

    // A sine's RMS lies 3.01 dB under its peak; the smaller of the two limits wins.
    const Case cases[] = {
        { "amplitude 0.1: the RMS target", 0.1f, 5.01 },
        { "amplitude 0.01: the largest boost", 0.01f, 24.0 },
        { "amplitude 0.5: loud enough", 0.5f, 0.0 },
        { "silent", 0.0f, 0.0 },
        { "below the silence floor", 0.0004f, 0.0 },
    };

    // The engine takes the level from the tree, as the window's follower gives it.
    testsupport::EngineRoad road { project(), engine };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case adds a track of its own, and the file is named after its index, so no case
        // overwrites the clip of another.
        const auto track = project().getTracks().addAudioTrack ("Vox", true);
        const int index = track.getProperty (IDs::index);
        const auto file = writeSine (temp.getChildFile ("clips/" + juce::String (index) + ".wav"), c.amplitude);
        const auto clip = project().getAudioClips().addAudioClip (index, {}, "vox", file.getFullPathName(), 0.0, 120.0, 0.0, 1.0,
                                                  0.0f, 0.0, 0.0, false, 0, false);
        const auto clipId = clip.getProperty (IDs::clipId).toString();
        const int audioTrackId = track.getProperty (IDs::audioTrackId);

        // The clip as the import leaves it: in the project and in the audio-track engine.
        auto& tracks = engine.getAudioTrackEngine();
        tracks.addTrack ("Vox", audioTrackId);
        hxv::AudioClipInfo info;
        info.clipId = clipId;
        info.path = file.getFullPathName();
        // Project and engine must know the clip by the same id, since autoLevelClip is given just
        // one.
        ASSERT_EQ (tracks.addClip (audioTrackId, info, &engine.getFormatManager()), clipId);

        sync.autoLevelClip (index, clipId);
        EXPECT_NEAR ((double) project().getAudioClips().findAudioClip (clipId).getProperty (IDs::gainDb), c.expectedGainDb, 0.02);
        // The gain has to arrive on both sides. The track holds a single clip, so the first one is
        // the one meant.
        EXPECT_NEAR (tracks.getClips (audioTrackId).front().gainDb, c.expectedGainDb, 0.02);
    }
}

TEST_F (SessionSyncTest, AutoLevelLeavesClipsTheEngineDoesNotHoldAlone)
{
    // A quiet clip in the project that the audio-track engine has not been given.
    const auto track = project().getTracks().addAudioTrack ("Vox", true);
    const int index = track.getProperty (IDs::index);
    const auto file = writeSine (temp.getChildFile ("clips/quiet.wav"), 0.1f);
    const auto clipId = project().getAudioClips().addAudioClip (index, {}, "vox", file.getFullPathName(), 0.0, 120.0, 0.0, 1.0,
                                                0.0f, 0.0, 0.0, false, 0, false)
                            .getProperty (IDs::clipId).toString();

    addMidiTrack (7, 0);
    // Each call lacks one thing: an audio track, a valid index, a clip id and, in the last, the
    // clip in the engine. That last clip has amplitude 0.1 and would be raised by 5.01 dB if it
    // were held there, so an unchanged gain shows that the project is not altered alone.
    sync.autoLevelClip (7, clipId);    // a MIDI track
    sync.autoLevelClip (-1, clipId);
    sync.autoLevelClip (index, {});
    sync.autoLevelClip (index, clipId);
    EXPECT_DOUBLE_EQ ((double) project().getAudioClips().findAudioClip (clipId).getProperty (IDs::gainDb), 0.0);
}

TEST_F (SessionSyncTest, ChainsFollowTheTracksThatUseEachChannel)
{
    clearTracks();
    addMidiTrack (0, 0);
    addMidiTrack (1, 1);
    // Index 2 plays on channel 3, so the chain stored under the track's id has to show up in slot
    // 3.
    addMidiTrack (2, 3);
    project().getFxChains().setFxChainFromJson ("master", compressorUnit);
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (0), gainUnit);
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (2), compressorUnit);

    sync.pushFxChainsToEngine();
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("master").contains ("compressor"));
    EXPECT_TRUE (trackChain (0).contains ("gain"));
    // This track has no chain of its own, and must not pick up one from its neighbours or the
    // master.
    EXPECT_TRUE (trackChain (1).isEmpty());
    EXPECT_TRUE (trackChain (3).contains ("compressor"));

    // The track on channel 3 is deleted: its channel keeps no chain.
    project().getMixerNode().removeChild (project().getTracks().getTrack (2), nullptr);
    // Pushing also has to empty the slots that no track uses any more; filling the used ones would
    // leave the compressor running here.
    sync.pushFxChainsToEngine();
    EXPECT_TRUE (trackChain (3).isEmpty());

    // Two tracks on one channel: both are pushed in tree order, the later one stays.
    addMidiTrack (5, 0);
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (5), compressorUnit);
    sync.pushFxChainsToEngine();
    EXPECT_TRUE (trackChain (0).contains ("compressor"));
    EXPECT_FALSE (trackChain (0).contains ("gain"));
}

// The chain editor follows the project; what it holds never plays over what the project saves.
TEST_F (SessionSyncTest, TheProjectsChainsPlayWhateverTheChainEditorHolds)
{
    // Claims an enabled unit at all times, the state in which the editor could most easily get in
    // the way.
    struct Panel : SessionSync::LiveChains
    {
        bool anyUnitEnabled() override { return true; }
    } panel;

    clearTracks();
    addMidiTrack (0, 2);
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (0), gainUnit);
    project().getFxChains().setFxChainFromJson ("master", compressorUnit);
    sync.setLiveChains (&panel);
    sync.pushFxChainsToEngine();

    // No chain was saved for this bus, so it must stay empty although the panel reports an enabled
    // unit.
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("drums").isEmpty());
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("master").contains ("compressor"));
    EXPECT_TRUE (trackChain (2).contains ("gain"));
}

// One chain's key reaches what plays it: a bus, the MIDI track's slot, or the audio track (its own
// chain, else the one of its place).
TEST_F (SessionSyncTest, OneChainReachesWhatPlaysItsKey)
{
    clearTracks();
    addMidiTrack (0, 2);
    auto audio = project().getTracks().addAudioTrack ("Audio", false);
    ASSERT_TRUE (audio.isValid());
    const int audioIndex = audio[IDs::index], audioId = audio[IDs::audioTrackId];
    // The engine's track takes the id from the project, which is how a pushed chain finds it.
    ASSERT_EQ (engine.getAudioTrackEngine().addTrack ("Audio", audioId), audioId);

    // The unit the audio track runs, found by its id.
    const auto audioRuns = [&] (const char* unitId, const char* parameter)
    { return engine.getAudioTrackEngine().setTrackFxParameter (audioId, unitId, parameter, 1.0f); };
    // Setting a parameter succeeds only if the unit is there, so audioRuns tells which chain is
    // loaded. The count adds whether anything is loaded at all.
    const auto audioUnits = [&] { return engine.getAudioTrackEngine().getTrackFxUnitCount (audioId); };

    project().getFxChains().setFxChainFromJson ("bass", gainUnit);
    SessionSync::pushFxChainToEngine (project(), engine, "bass");
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("bass").contains ("gain"));
    EXPECT_TRUE (trackChain (2).isEmpty()) << "one key, one chain";

    project().getFxChains().setFxChainFromJson (Project::makeTrackId (0), compressorUnit);
    SessionSync::pushFxChainToEngine (project(), engine, Project::makeTrackId (0));
    EXPECT_TRUE (trackChain (2).contains ("compressor"));

    // Stored under the track's place in the project, not under its audio id; it plays as long as
    // there is no chain under that id.
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (audioIndex), gainUnit);
    SessionSync::pushFxChainToEngine (project(), engine, Project::makeTrackId (audioIndex));
    EXPECT_TRUE (audioRuns ("g1", "gain_db")) << "the chain of its place";

    project().getFxChains().setFxChainFromJson (Project::makeAudioTrackId (audioId), compressorUnit);
    SessionSync::pushFxChainToEngine (project(), engine, Project::makeAudioTrackId (audioId));
    EXPECT_TRUE (audioRuns ("c1", "ratio")) << "its own chain wins";
    EXPECT_FALSE (audioRuns ("g1", "gain_db"));

    // An empty own chain counts as none, so the gain unit stored for its place returns. A count of
    // 0 would mean that the emptied chain had been pushed as it was.
    project().getFxChains().setFxChainFromJson (Project::makeAudioTrackId (audioId), "[]");
    SessionSync::pushFxChainToEngine (project(), engine, Project::makeAudioTrackId (audioId));
    EXPECT_EQ (audioUnits(), 1) << "the chain of its place again";

    // Here there is nothing to fall back on, so an empty chain clears the slot.
    project().getFxChains().setFxChainFromJson (Project::makeTrackId (0), "[]");
    SessionSync::pushFxChainToEngine (project(), engine, Project::makeTrackId (0));
    EXPECT_TRUE (trackChain (2).isEmpty());
}

// The finished file may be copied only if it exists, the live mix is not preferred, the master
// chain is empty and the chain editor has no enabled unit. Each condition is broken separately.
TEST_F (SessionSyncTest, TheMasterWavIsCopiedOnlyWhenNothingWouldChangeIt)
{
    const auto master = writeSine (temp.getChildFile ("out/song_master.wav"), 0.5f, 0.2);
    EXPECT_FALSE (sync.masterExportNeedsBounce (master.getFullPathName()));
    EXPECT_TRUE (sync.masterExportNeedsBounce (temp.getChildFile ("out/missing.wav").getFullPathName()));

    project().getMixer().setPreferLiveMix (true);
    EXPECT_TRUE (sync.masterExportNeedsBounce (master.getFullPathName()));
    // Put back, so that the next answer depends on the master chain alone.
    project().getMixer().setPreferLiveMix (false);

    project().getFxChains().setFxChainFromJson ("master", compressorUnit);
    EXPECT_TRUE (sync.masterExportNeedsBounce (master.getFullPathName()));
    project().getFxChains().setFxChainFromJson ("master", "[]");
    // Back to a plain copy, which shows that "[]" counts as no chain and that nothing from the
    // earlier steps lingers.
    EXPECT_FALSE (sync.masterExportNeedsBounce (master.getFullPathName()));

    struct EnabledPanel : SessionSync::LiveChains
    {
        bool anyUnitEnabled() override { return true; }
    } panel;
    // Unlike playback, which follows the saved chains, this answer does take the editor into
    // account: an enabled unit there is enough to ask for a bounce.
    sync.setLiveChains (&panel);
    EXPECT_TRUE (sync.masterExportNeedsBounce (master.getFullPathName()));
}

TEST_F (SessionSyncTest, SessionContentToKeep)
{
    project().newProject();
    clearTracks();
    // The starting point has to be empty, or the checks below would prove nothing.
    EXPECT_FALSE (sync.hasSessionContentToKeep());

    const auto midi = temp.getChildFile ("song.mid");
    {
        juce::MidiMessageSequence track;
        // One note of 480 ticks, a quarter note at the resolution set below. The block closes the
        // output stream at its end, so the file is complete before the engine loads it.
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (file.writeTo (out));
    }

    ASSERT_TRUE (engine.getPlayback().loadMidiFile (midi));
    EXPECT_TRUE (sync.hasSessionContentToKeep());
    // Without this the loaded sequence would still count, and the next check could not show that a
    // current file is enough by itself.
    engine.getPlayback().clearMidiSequence();

    appState.currentFile = midi.getFullPathName();
    EXPECT_TRUE (sync.hasSessionContentToKeep());
}
