#include "main/common/ProjectEngineFollower.h"

#include "main/common/SessionSync.h"

#include "dsp/MixLimits.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/EngineRoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace IDs = Project::IDs;

/** Each rebuild the follower asks for, as one letter: n(otes of the whole song), k (one track's
    notes, followed by the track's number), a(udio), c(hains), m(ixer edit), r(emoved track), t(empo),
    p (a track's pads, followed by its number), i (a track's instrument, followed by its number). */
struct RecordingHost : ProjectEngineFollower::Host,
                       ProjectEngineFollower::ChainsOwner,
                       ProjectEngineFollower::InstrumentsOwner,
                       ProjectEngineFollower::AudioTracksOwner
{
    juce::String calls;
    juce::StringArray chains; // each chain built again, once
    void notesChanged() override { calls << "n"; }
    void trackNotesChanged (int track) override { calls << "k" << track; }
    void audioTracksChanged() override { calls << "a"; }
    void fxChainsChanged() override { calls << "c"; }
    void fxChainChanged (const juce::String& key) override { chains.addIfNotAlreadyThere ("k:" + key); }
    void mixerEdited() override { calls << "m"; }
    void trackRemoved (const juce::ValueTree&) override { calls << "r"; }
    void projectTempoChanged() override { calls << "t"; }
    void trackPadsChanged (int track, bool) override { calls << "p" << track; }
    void trackInstrumentChanged (int track) override { calls << "i" << track; }
};

class ProjectEngineFollowerTest : public ::testing::Test
{
protected:
    ProjectEngineFollowerTest()
    {
        project.resetToDefaultProject();
        follower.setOwners (&host, &host, &host);
        project.getNotes().addNote (60, 0.0, 1.0, 100, 1);
        project.getUndoManager().clearUndoHistory();
        host.calls.clear();
    }

    /** The song's tempo as the transport's slider writes it, into the open step. */
    void setTempo (double bpm)
    {
        auto* undo = &project.getUndoManager();
        project.getTree().getOrCreateChildWithName (IDs::GENERATION, undo).setProperty (IDs::bpm, bpm, undo);
    }

    juce::ValueTree note() { return project.getTree().getChildWithName (IDs::NOTES).getChild (0); }
    juce::ValueTree midiClips (int track)
    {
        return project.getTracks().getTrack (track).getOrCreateChildWithName (IDs::MIDI_CLIPS, nullptr);
    }
    hxv::TrackInstrumentSlot& slot (int track)
    {
        return *engine.getSlots().getTrackSlot (
            Project::trackEngineSlot (project.getTracks().getTrack (track)));
    }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    RecordingHost host;
    ProjectEngineFollower follower { project, engine, host };
};
} // namespace

// Whatever changes the tree, the follower asks for the one rebuild it needs, once per change.
TEST_F (ProjectEngineFollowerTest, EachKindOfEditAsksForItsRebuild)
{
    const struct
    {
        const char* name;
        std::function<void()> edit;
        const char* calls;
    } cases[] = {
        { "a note moved", [&] { project.getNotes().moveNote (note(), 2.0, 64); }, "k1" },
        { "a note resized", [&] { project.getNotes().resizeNote (note(), 3.0); }, "k1" },
        { "a note's velocity", [&] { note().setProperty (IDs::v, 40, &project.getUndoManager()); }, "k1" },
        { "a note moved to another track",
          [&] { note().setProperty (IDs::c, 2, &project.getUndoManager()); },
          "n" },
        { "a note added", [&] { project.getNotes().addNote (62, 1.0, 1.0, 90, 0); }, "k0" },
        { "notes deleted",
          [&] { project.getNotes().deleteNotes ({ note() }); },
          "k2" }, // moved to track 2 above
        { "a note put back before another",
          [&]
          {
              project.getTree()
                  .getChildWithName (IDs::NOTES)
                  .addChild (Project::makeNoteNode (62, 1.0, 1.0, 90, 0), 0, nullptr);
          },
          "n" },
        { "a MIDI clip added",
          [&] { midiClips (1).appendChild (juce::ValueTree (IDs::MIDI_CLIP), nullptr); },
          "k1" },
        { "a MIDI clip muted",
          [&] { midiClips (1).getChild (0).setProperty (IDs::clipMuted, true, nullptr); },
          "k1" },
        { "a MIDI event",
          [&]
          {
              project.getTree()
                  .getOrCreateChildWithName (IDs::MIDI_EVENTS, nullptr)
                  .appendChild (juce::ValueTree (IDs::MIDI_EVENT), nullptr);
          },
          "n" },
        { "a fader step", [&] { project.getMixer().setTrackVolume (1, 0.5f); }, "m" },
        { "a stereo width", [&] { project.getMixer().setTrackStereoWidth (1, 1.5f); }, "m" },
        { "a return level", [&] { project.getMixer().setAuxReturnLevel (0, 0.5f); }, "m" },
        { "the master", [&] { project.getMixer().setMasterVolume (0.5f); }, "" },
        { "a track renamed",
          [&] { project.getTracks().getTrack (2).setProperty (IDs::name, "Bass", nullptr); },
          "" },
        { "a track's channel",
          [&] { project.getTracks().getTrack (2).setProperty (IDs::midiChannel, 7, nullptr); },
          "cnp2" },
        // Its slot loads it and its pads play from the sampler of its channel; whether it counts as
        // drums goes by its instrument.
        { "a track's instrument",
          [&] { project.getTracks().getTrack (2).setProperty (IDs::instrumentId, "mpc_pads", nullptr); },
          "p2in" },
        { "a track's kit file",
          [&] { project.getTracks().getTrack (2).setProperty (IDs::mpcKitPath, "/kits/a.xpm", nullptr); },
          "p2" },
        { "a track's pads put back",
          [&] { project.getTracks().getTrack (2).appendChild (juce::ValueTree (IDs::MPC_PADS), nullptr); },
          "p2" },
        { "the tempo", [&] { setTempo (97.0); }, "t" },
        { "the tempo's undo",
          [&]
          {
              project.getUndoManager().beginNewTransaction ("Tempo");
              setTempo (141.0);
              host.calls.clear();
              project.getUndoManager().undo();
          },
          "t" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.calls.clear();
        c.edit();

        // A note drag changes two properties; what counts is which rebuilds were asked for.
        juce::String kinds;

        for (auto letter : host.calls)
            if (! kinds.containsChar (letter))
                kinds << juce::String::charToString (letter);

        EXPECT_EQ (kinds, c.calls);
    }
}

// The default voice plays what a reopened copy plays: a value the track lacks (an undone first
// edit) is the load's fallback, not the value the slot had before.
TEST_F (ProjectEngineFollowerTest, DefaultVoiceEditsAndTheirUndoReachTheSlot)
{
    auto& keys = slot (1);
    auto& undo = project.getUndoManager();
    auto track = project.getTracks().getTrack (1);
    track.removeProperty (IDs::defaultSynthRelease, nullptr);
    track.removeProperty (IDs::defaultSynthWaveform, nullptr);

    undo.beginNewTransaction ("Release");
    track.setProperty (IDs::defaultSynthRelease, 1.75, &undo);
    EXPECT_FLOAT_EQ (keys.getDefaultVoiceParameter (3), 1.75f);

    undo.beginNewTransaction ("Waveform");
    track.setProperty (IDs::defaultSynthWaveform, 3, &undo);
    EXPECT_EQ (keys.getDefaultWaveform(), 2);

    undo.undo();
    EXPECT_EQ (keys.getDefaultWaveform(), 0) << "a track without a waveform plays the sine";
    undo.undo();
    EXPECT_FLOAT_EQ (keys.getDefaultVoiceParameter (3), 0.2f) << "a track without a release plays the load's";
    undo.redo();
    EXPECT_FLOAT_EQ (keys.getDefaultVoiceParameter (3), 1.75f);
}

// While the window is still making its areas they have no owner to go to: the window's full sync
// takes them after. The values that go straight into the engine never wait.
TEST_F (ProjectEngineFollowerTest, ChangesForAreasNotYetMadeWaitForTheFullSyncAndSingleValuesDoNot)
{
    follower.setOwners (nullptr, nullptr, nullptr);
    project.getFxChains().setFxChainFromJson ("drums", R"([{"id": "c1", "type": "compressor"}])");
    project.getMixer().setTrackVolume (1, 0.5f);
    project.getTracks().addAudioTrack ("Vox", true);
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls;
    EXPECT_TRUE (host.chains.isEmpty());
    EXPECT_FLOAT_EQ (slot (1).getVolume(), 0.5f);

    follower.setOwners (&host, &host, &host);
    project.getFxChains().setFxChainFromJson ("drums", R"([{"id": "c2", "type": "compressor"}])");
    project.getMixer().setTrackVolume (1, 0.25f);
    EXPECT_EQ (host.chains, juce::StringArray ("k:drums"));
    EXPECT_EQ (host.calls, "m");
}

// The values the engine plays come from the tree, also when an undo or redo changes it, and only
// the value that changed travels: a slot the stem audition muted stays muted through a fader step.
TEST_F (ProjectEngineFollowerTest, OnlyTheChangedValueReachesTheSlotAndUndoReachesItToo)
{
    auto& keys = slot (1);
    keys.setMute (true); // as the stem audition silences a slot for a moment

    project.getMixer().setTrackVolume (1, 1.5f);
    EXPECT_FLOAT_EQ (keys.getVolume(), 1.5f);
    EXPECT_TRUE (keys.isMuted()) << "a fader step sent the mute again";

    project.getUndoManager().beginNewTransaction ("Pan");
    project.getMixer().setTrackPan (1, -0.25f);
    project.getUndoManager().beginNewTransaction ("Send");
    project.getMixer().setTrackSend (1, 0, 0.6f);
    EXPECT_FLOAT_EQ (keys.getPan(), -0.25f);
    EXPECT_FLOAT_EQ (keys.getSendALevel(), 0.6f);

    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_FLOAT_EQ (keys.getSendALevel(), 0.0f);
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_FLOAT_EQ (keys.getPan(), 0.0f);
    ASSERT_TRUE (project.getUndoManager().redo());
    EXPECT_FLOAT_EQ (keys.getPan(), -0.25f);

    // Values from a file or a peer are kept to the same limits the setters keep.
    project.getTracks().getTrack (1).setProperty (IDs::volume, 9.0, nullptr);
    project.getTracks().getTrack (1).setProperty (IDs::sendB, -3.0, nullptr);
    EXPECT_FLOAT_EQ (keys.getVolume(), Audio::maxMixGain);
    EXPECT_FLOAT_EQ (keys.getSendBLevel(), 0.0f);
}

TEST_F (ProjectEngineFollowerTest, ReturnsMasterAndSendReverbFollowTheTreeAndItsUndo)
{
    project.getMixer().setAuxReturnLevel (1, 0.25f);
    project.getMixer().setAuxReturnMuted (0, true);
    project.getMixer().setMasterVolume (0.5f);
    project.getMixer().setMasterMuted (true);
    project.getMixer().setSendReverbShape (0.9f, 0.1f);

    EXPECT_FLOAT_EQ (engine.getSends().getSendReturnGain (1), 0.25f);
    EXPECT_TRUE (engine.getSends().isSendReturnMuted (0));
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 0.5f);
    EXPECT_TRUE (engine.getLiveRender().isMasterMuted());
    EXPECT_FLOAT_EQ (engine.getSends().getSendReverbRoomSize(), 0.9f);
    EXPECT_FLOAT_EQ (engine.getSends().getSendReverbDamping(), 0.1f);

    ASSERT_TRUE (project.getUndoManager().undo()); // the master mute
    EXPECT_FALSE (engine.getLiveRender().isMasterMuted());

    // A new project puts every value back as it holds it.
    project.resetToDefaultProject();
    EXPECT_FLOAT_EQ (engine.getSends().getSendReturnGain (1), project.getMixer().getAuxReturnLevel (1));
    EXPECT_FALSE (engine.getSends().isSendReturnMuted (0));
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), project.getMixer().getMasterVolume());
}

// A track the user deleted and brought back with Ctrl+Z plays its own mix again.
TEST_F (ProjectEngineFollowerTest, ATrackBroughtBackByUndoPlaysItsOwnMix)
{
    project.getUndoManager().beginNewTransaction ("Volume");
    project.getMixer().setTrackVolume (1, 0.3f);
    auto track = project.getTracks().getTrack (1);
    project.getUndoManager().beginNewTransaction ("Delete Track");
    project.getMixerNode().removeChild (track, &project.getUndoManager());
    EXPECT_TRUE (host.calls.containsChar ('r'));

    engine.getSlots().getTrackSlot (1)->setVolume (1.0f); // a value left in the slot meanwhile
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_FLOAT_EQ (slot (1).getVolume(), 0.3f);
}

namespace
{
const char* const twoUnitChain = R"([{"id": "eq1", "type": "eq", "enabled": true, "parameters": {"low_gain": -2.0}},
                                      {"id": "rev1", "type": "reverb", "enabled": true, "parameters": {"mix": 0.3}}])";

/** A parameter of the unit the engine's chain runs, NaN when it runs no such unit. */
double runningValue (const juce::String& state, const juce::String& unitId, const char* parameter)
{
    const auto parsed = juce::JSON::parse (state);

    if (const auto* units = parsed.getArray())
        for (const auto& unit : *units)
            if (unit["id"].toString() == unitId && unit["parameters"].hasProperty (parameter))
                return (double) unit["parameters"][parameter];

    return std::nan ("");
}

/** The chain text with one unit's parameter set, or its bypass. */
juce::String chainWith (const char* unitId, const char* parameter, const juce::var& value)
{
    auto chain = juce::JSON::parse (twoUnitChain);

    for (auto& unit : *chain.getArray())
        if (unit["id"].toString() == unitId)
        {
            if (juce::String (parameter) == "enabled")
                unit.getDynamicObject()->setProperty ("enabled", value);
            else
                unit["parameters"].getDynamicObject()->setProperty (parameter, value);
        }

    return juce::JSON::toString (chain);
}
} // namespace

// An effect edit asks for the rebuild of its own chain only where the running units cannot take
// it in place: a parameter plays at once, a bypass, a unit that comes, goes or moves, and a
// parameter the unit no longer holds are built again.
TEST_F (ProjectEngineFollowerTest, FxEditsRebuildOnlyTheirChainAndOnlyWhenTheyMust)
{
    engine.prepareToPlay (512, 44100.0);
    project.getFxChains().setFxChainFromJson ("master", twoUnitChain);
    SessionSync::pushFxChainToEngine (project, engine, "master");
    auto& undo = project.getUndoManager();

    const struct
    {
        const char* name;
        std::function<void()> edit;
        const char* calls;
    } cases[] = {
        { "a parameter", [&] { project.getFxChains().setFxChainFromJson ("master", chainWith ("eq1", "low_gain", -6.0)); }, "" },
        { "its undo", [&] { undo.undo(); }, "" },
        { "its redo", [&] { undo.redo(); }, "" },
        { "a parameter the unit did not hold", [&] { project.getFxChains().setFxUnitParameter ("master", "rev1", "decay", 0.7f, true); }, "" },
        { "its undo, which takes it away", [&] { undo.undo(); }, "k:master" },
        { "a bypass", [&] { project.getFxChains().setFxChainFromJson ("master", chainWith ("rev1", "enabled", false)); }, "k:master" },
        { "a name", [&] { project.getTree().getChildWithName (IDs::FX_CHAINS).getChild (0).getChild (0)
                              .setProperty (IDs::displayName, "Tone", &undo); }, "" },
        { "the units reordered", [&] { project.getFxChains().setFxChainFromJson ("master", R"([{"id": "rev1", "type": "reverb"}, {"id": "eq1", "type": "eq"}])"); },
          "k:master" },
        { "a unit removed", [&] { project.getFxChains().setFxChainFromJson ("master", R"([{"id": "eq1", "type": "eq"}])"); }, "k:master" },
        { "a chain of its own for a track", [&] { project.getFxChains().setFxChainFromJson ("track_1", R"([{"id": "c1", "type": "compressor"}])"); }, "c k:track_1" },
        { "a unit added to it", [&] { project.getFxChains().setFxChainFromJson ("track_1", R"([{"id": "c1", "type": "compressor"}, {"id": "g1", "type": "gain"}])"); },
          "k:track_1" },
        { "all of it removed", [&] { project.getFxChains().setFxChainFromJson ("track_1", "[]"); }, "c" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.calls.clear();
        host.chains.clear();
        c.edit();

        auto asked = host.chains;
        if (host.calls.containsChar ('c'))
            asked.insert (0, "c");
        EXPECT_EQ (asked.joinIntoString (" "), c.calls);
    }
}

// A parameter edit, its undo and its redo reach the running unit, which keeps its state: no
// rebuild, so a reverb's tail goes on.
TEST_F (ProjectEngineFollowerTest, AnFxParameterAndItsUndoReachTheRunningUnitInPlace)
{
    engine.prepareToPlay (512, 44100.0);
    project.getFxChains().setFxChainFromJson ("master", twoUnitChain);
    SessionSync::pushFxChainToEngine (project, engine, "master");
    const auto running = engine.getFxChains().getBusFxChain (3);
    ASSERT_NE (running, nullptr);
    auto& undo = project.getUndoManager();
    const auto value = [&] { return runningValue (engine.getFxChains().getBusFxChainState ("master"), "rev1", "mix"); };

    project.getFxChains().setFxChainFromJson ("master", chainWith ("rev1", "mix", 0.8));
    EXPECT_NEAR (value(), 0.8, 1.0e-6);
    undo.undo();
    EXPECT_NEAR (value(), 0.3, 1.0e-6) << "the undo reaches the engine";
    undo.redo();
    EXPECT_NEAR (value(), 0.8, 1.0e-6);

    // A gesture's values, one step.
    project.getFxChains().setFxUnitParameter ("master", "rev1", "mix", 0.5f, true);
    project.getFxChains().setFxUnitParameter ("master", "rev1", "mix", 0.6f, false);
    EXPECT_NEAR (value(), 0.6, 1.0e-6);
    undo.undo();
    EXPECT_NEAR (value(), 0.8, 1.0e-6);
    EXPECT_EQ (engine.getFxChains().getBusFxChain (3), running) << "the chain was never built again";
}

// An audio clip's gain and an audio track's trim, filters, pan, mute, solo and phase reach the
// engine from the tree with no panel listening, and so do their undo and redo; a knob's gesture,
// many writes in one step, is undone at once.
TEST (ProjectEngineFollowerAudioTest, AudioTrackTrimFiltersAndClipGainFollowTheTreeAndItsUndo)
{
    Project::ProjectState project;
    project.resetToDefaultProject();
    hxv::AudioEngine engine;
    testsupport::EngineRoad road { project, engine };
    const int index = project.getTracks().addAudioTrack ("Vox", true)[IDs::index];
    const int id = project.getTracks().getAudioTrackId (index);
    ASSERT_GT (id, 0);
    project.getAudioClips().addAudioClip (index, "vox1", "vox", {}, 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0, false, 0xff2ec4b6, true);
    auto& undo = project.getUndoManager();
    undo.clearUndoHistory();
    auto& tracks = engine.getAudioTrackEngine();

    auto trackValue = [&tracks, id] (float hxv::AudioTrackState::*member)
    {
        hxv::AudioTrackState state;
        EXPECT_TRUE (tracks.getTrackState (id, state));
        return state.*member;
    };
    auto trackSwitch = [&tracks, id] (bool hxv::AudioTrackState::*member)
    {
        hxv::AudioTrackState state;
        EXPECT_TRUE (tracks.getTrackState (id, state));
        return state.*member ? 1.0f : 0.0f;
    };
    auto gesture = [&undo] (const char* name, const std::function<void (float)>& write, std::initializer_list<float> values)
    {
        undo.beginNewTransaction (name);

        for (const auto value : values)
            write (value);
    };

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<float()> played;
        float edited;
    };

    const Case cases[] {
        { "gain trim", [&] { project.getAudioClips().setAudioTrackGainTrim (index, -6.0f); },
          [&] { return trackValue (&hxv::AudioTrackState::gainTrimDb); }, -6.0f },
        { "high-pass", [&] { project.getAudioClips().setAudioTrackFilterCutoffs (index, 200.0f, 20000.0f); },
          [&] { return trackValue (&hxv::AudioTrackState::hpfCutoffHz); }, 200.0f },
        { "low-pass", [&] { project.getAudioClips().setAudioTrackFilterCutoffs (index, 0.0f, 5000.0f); },
          [&] { return trackValue (&hxv::AudioTrackState::lpfCutoffHz); }, 5000.0f },
        { "clip gain", [&] { project.getAudioClips().setAudioClipGain ("vox1", -9.0f); },
          [&] { return tracks.getClips (id).empty() ? 1000.0f : tracks.getClips (id)[0].gainDb; }, -9.0f },
        { "clip gain gesture", [&] { gesture ("Set Audio Clip Gain", [&] (float v) { project.getAudioClips().setAudioClipGain ("vox1", v, false); }, { -1.0f, -4.0f, -7.5f }); },
          [&] { return tracks.getClips (id).empty() ? 1000.0f : tracks.getClips (id)[0].gainDb; }, -7.5f },
        { "gain trim gesture", [&] { gesture ("Set Audio Track Gain Trim", [&] (float v) { project.getAudioClips().setAudioTrackGainTrim (index, v, false); }, { 1.0f, 3.0f, 4.5f }); },
          [&] { return trackValue (&hxv::AudioTrackState::gainTrimDb); }, 4.5f },
        { "filters gesture", [&] { gesture ("Set Audio Track Filter Cutoffs", [&] (float v) { project.getAudioClips().setAudioTrackFilterCutoffs (index, v, 20000.0f, false); }, { 40.0f, 90.0f, 150.0f }); },
          [&] { return trackValue (&hxv::AudioTrackState::hpfCutoffHz); }, 150.0f },
        { "pan gesture", [&] { gesture ("Pan Vox", [&] (float v) { project.getMixer().setTrackPan (index, v); }, { 0.1f, 0.3f, -0.4f }); },
          [&] { return trackValue (&hxv::AudioTrackState::pan); }, -0.4f },
        { "mute", [&] { project.getMixer().setTrackMute (index, true); },
          [&] { return trackSwitch (&hxv::AudioTrackState::mute); }, 1.0f },
        { "solo", [&] { project.getMixer().setTrackSolo (index, true); },
          [&] { return trackSwitch (&hxv::AudioTrackState::solo); }, 1.0f },
        { "phase invert", [&] { project.getAudioClips().setAudioTrackParameter (index, IDs::phaseInvert, true); },
          [&] { return trackSwitch (&hxv::AudioTrackState::phaseInvert); }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float before = c.played();
        ASSERT_NE (before, c.edited);
        c.edit();
        EXPECT_FLOAT_EQ (c.played(), c.edited);
        undo.undo();
        EXPECT_FLOAT_EQ (c.played(), before);
        undo.redo();
        EXPECT_FLOAT_EQ (c.played(), c.edited);
        undo.undo();
    }
}
