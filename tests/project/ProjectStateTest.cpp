/*
 * Checks a project held as a juce::ValueTree through the ProjectState object that owns it and the
 * accessors it hands out for tracks, mixer and generation data. Most tests build their own
 * ProjectState, edit the tree directly or through an accessor, and then read back the tree, the
 * dirty flag and the undo manager. Passing nullptr as the undo manager keeps an edit off the undo
 * list but still raises dirty, so tests clear the flag before the step they measure. The last test
 * wraps a bare node in Track and needs no project.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/Track.h"

#include <gtest/gtest.h>

#include <limits>

namespace IDs = Project::IDs;

namespace
{
// Builds a detached TRACK node, so no project hears these writes until a test appends it. A void
// channel, written {} by callers, leaves midiChannel absent, which is a different case from
// channel 0.
juce::ValueTree makeTrack (int index, const juce::var& channel, const char* type = "midi")
{
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, index, nullptr);
    track.setProperty (IDs::trackType, type, nullptr);
    if (! channel.isVoid())
        track.setProperty (IDs::midiChannel, channel, nullptr);
    return track;
}

TEST (ProjectState, DefaultProject)
{
    Project::ProjectState state;
    const auto& root = state.tree;

    EXPECT_TRUE (root.hasType (IDs::PROJECT));
    EXPECT_EQ (root.getProperty (IDs::version).toString(), "1.1.0");
    // The fallback passed here is the opposite of the expected value, so a missing property fails
    // the check instead of passing by way of its default. The next line does the same.
    EXPECT_FALSE ((bool) root.getProperty (IDs::preferLiveMix, true));
    EXPECT_TRUE ((bool) root.getProperty (IDs::legacyTrackChannelsFixed, false));

    // The order counts: child i is compared with entry i. A fresh project has no TAKES node, which
    // is why the count stops at six.
    const juce::Identifier childOrder[] = { IDs::GENERATION, IDs::MIXER,       IDs::INSTRUMENTS,
                                            IDs::NOTES,      IDs::MIDI_EVENTS, IDs::FX_CHAINS };
    ASSERT_EQ (root.getNumChildren(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (root.getChild (i).getType(), childOrder[i]);

    const auto mixer = state.getMixerNode();
    for (auto [property, value] : { std::pair { IDs::masterVolume, juce::var (1.0) },
                                    std::pair { IDs::masterMuted, juce::var (false) },
                                    std::pair { IDs::returnALevel, juce::var (1.0) },
                                    std::pair { IDs::returnAMuted, juce::var (false) },
                                    std::pair { IDs::returnBLevel, juce::var (1.0) },
                                    std::pair { IDs::returnBMuted, juce::var (false) } })
    {
        SCOPED_TRACE (property.toString());
        // Asserted before the comparison so that an absent property is reported as absent and not
        // as a wrong value.
        ASSERT_TRUE (mixer.hasProperty (property));
        EXPECT_EQ (mixer.getProperty (property), value);
    }

    ASSERT_EQ (mixer.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto track = mixer.getChild (i);
        EXPECT_EQ ((int) track.getProperty (IDs::index), i);
        // Index and channel both count from 0, while the visible name counts from 1, so index 0
        // with channel 0 is "Track 1".
        EXPECT_EQ ((int) track.getProperty (IDs::midiChannel), i);
        EXPECT_EQ (track.getProperty (IDs::name).toString(), "Track " + juce::String (i + 1));
        EXPECT_EQ (track.getProperty (IDs::trackType).toString(), "midi");
        EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "default_sine");
        // The stored number is the float 0.8f widened to double, about 0.800000012. An exact
        // comparison with the double 0.8 would fail, hence the cast from the float literal here
        // and for the attack and release times.
        EXPECT_EQ ((double) track.getProperty (IDs::volume), (double) 0.8f);
        EXPECT_EQ ((double) track.getProperty (IDs::defaultSynthAttack), (double) 0.001f);
        EXPECT_EQ ((double) track.getProperty (IDs::defaultSynthRelease), (double) 0.2f);
        EXPECT_EQ ((int) track.getProperty (IDs::defaultSynthWaveform), 1);
        EXPECT_EQ ((double) track.getProperty (IDs::defaultSynthCutoff), 16000.0);
        EXPECT_FALSE (track.getChildWithName (IDs::AUDIO_CLIPS).isValid());
    }

    // Building the defaults must not look like an edit: nothing to save, nothing to undo and no
    // file yet.
    EXPECT_FALSE (state.dirty);
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_TRUE (state.getFile().getPath().isEmpty());
}

TEST (ProjectState, EveryChangeButMixerRevisionSetsDirty)
{
    Project::ProjectState state;

    // sendPropertyChangeMessage calls the listeners without storing a value, so this tests the
    // notification alone. A mixerRevision message must not count as a change to the project.
    state.getMixerNode().sendPropertyChangeMessage (IDs::mixerRevision);
    EXPECT_FALSE (state.dirty);

    // Opens a transaction of its own for the rename, so the single undo() below takes back exactly
    // this edit.
    state.undoManager.beginNewTransaction ("Rename");
    state.getTracks().getTrack (0).setProperty (IDs::name, "Lead", &state.undoManager);
    EXPECT_TRUE (state.dirty);

    // With the flag cleared first, only the undo can raise it again. Undoing rewrites the property
    // in the same tree and so counts as a change.
    state.dirty = false;
    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_TRUE (state.dirty);
    EXPECT_EQ (state.getTracks().getTrack (0).getProperty (IDs::name).toString(), "Track 1");

    state.dirty = false;
    // Without an undo manager the edit skips the undo list, not the listeners, so a child added
    // below the root still reaches the flag.
    state.tree.getChildWithName (IDs::NOTES).appendChild (juce::ValueTree (IDs::NOTE), nullptr);
    EXPECT_TRUE (state.dirty);

    // Unlike resetToDefaultProject() in the next test, newProject() ends with the flag down. The
    // note added above must be gone too.
    state.newProject();
    EXPECT_FALSE (state.dirty);
    EXPECT_EQ (state.tree.getChildWithName (IDs::NOTES).getNumChildren(), 0);
}

TEST (ProjectState, ResetSendsMixerRevisionToListeners)
{
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            // Filters on both property and node type, so other changes sent during a reset do not
            // disturb the count.
            if (property == IDs::mixerRevision && node.hasType (IDs::MIXER))
                ++revisions;
        }
        int revisions = 0;
    } recorder;

    // Declared after the recorder and therefore destroyed before it, so the project cannot outlive
    // a listener it still knows.
    Project::ProjectState state;
    state.addListener (&recorder);
    state.resetToDefaultProject();
    EXPECT_EQ (recorder.revisions, 1);
    // The revision arrives as a message only. Since the property is not in the tree, it cannot end
    // up in a saved project.
    EXPECT_FALSE (state.getMixerNode().hasProperty (IDs::mixerRevision));
    EXPECT_TRUE (state.dirty); // a live reset is heard; callers clear the flag themselves
    state.removeListener (&recorder);
}

TEST (ProjectState, TrackLookup)
{
    Project::ProjectState state;
    auto mixer = state.getMixerNode();
    mixer.removeAllChildren (nullptr);
    // This node has no index. getTrack (0) does not match it, yet getOrCreateTrack (0) returns it
    // instead of appending a second one. Comparing two ValueTrees with == asks whether they refer
    // to the same node, not whether their contents are alike.
    juce::ValueTree unnumbered (IDs::TRACK);
    mixer.appendChild (unnumbered, nullptr);

    EXPECT_FALSE (state.getTracks().getTrack (0).isValid());
    EXPECT_EQ (state.getTracks().getOrCreateTrack (0), unnumbered);
    EXPECT_EQ (mixer.getNumChildren(), 1);

    state.dirty = false;
    // No track has index 6, so one is appended. Its name follows the index, 6 + 1 = 7, and not its
    // position as second child. No midiChannel is written, so code that reads the track must cope
    // without one.
    auto created = state.getTracks().getOrCreateTrack (6);
    ASSERT_TRUE (created.isValid());
    EXPECT_EQ (mixer.getNumChildren(), 2);
    EXPECT_EQ (created.getProperty (IDs::name).toString(), "Track 7");
    EXPECT_FALSE (created.hasProperty (IDs::midiChannel));
    EXPECT_TRUE (state.dirty);

    // With the MIXER node gone there is no parent for a new track. The call must return an invalid
    // tree and must not put a mixer back.
    state.tree.removeChild (mixer, nullptr);
    EXPECT_FALSE (state.getTracks().getOrCreateTrack (1).isValid());
    EXPECT_FALSE (state.tree.getChildWithName (IDs::MIXER).isValid());
}

TEST (ProjectState, TrackDefaults)
{
    Project::ProjectState state;

    juce::ValueTree capitalised (IDs::TRACK);
    // The type is matched with its case: "Audio" is not "audio", so the node gets the defaults of
    // a MIDI track, instrument included. Having no index, it is named as index 0 would be.
    capitalised.setProperty (IDs::trackType, "Audio", nullptr);
    state.getTracks().applyTrackDefaults (capitalised);
    EXPECT_FALSE (Project::isAudioTrack (capitalised));
    EXPECT_EQ (capitalised.getProperty (IDs::instrumentId).toString(), "default_sine");
    EXPECT_EQ (capitalised.getProperty (IDs::name).toString(), "Track 1");

    auto mixer = state.getMixerNode();
    auto existingAudio = makeTrack (4, {}, "audio");
    // Makes 3 the highest audio id in the mixer, so the next one to give out is 4.
    existingAudio.setProperty (IDs::audioTrackId, 3, nullptr);
    mixer.appendChild (existingAudio, nullptr);

    // Ids below 1 count as unset and are replaced. Each pass works on a detached track that never
    // joins the mixer, so the second pass also gets 3 + 1 = 4.
    for (int badId : { 0, -2 })
    {
        SCOPED_TRACE (badId);
        auto audio = makeTrack (5, {}, "audio");
        audio.setProperty (IDs::audioTrackId, badId, nullptr);
        juce::ValueTree clips (IDs::AUDIO_CLIPS);
        // The defaults reach down into existing clips: this empty AUDIO_CLIP must gain loopEndFrac
        // and clipReverse.
        clips.appendChild (juce::ValueTree (IDs::AUDIO_CLIP), nullptr);
        audio.appendChild (clips, nullptr);

        state.getTracks().applyTrackDefaults (audio);
        EXPECT_EQ ((int) audio.getProperty (IDs::audioTrackId), 4);
        EXPECT_EQ (audio.getProperty (IDs::name).toString(), "Audio 6");
        EXPECT_FALSE (audio.hasProperty (IDs::instrumentId));
        EXPECT_EQ ((double) audio.getProperty (IDs::lpfCutoffHz), 20000.0);
        const auto clip = audio.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
        EXPECT_EQ ((double) clip.getProperty (IDs::loopEndFrac), 1.0);
        EXPECT_FALSE ((bool) clip.getProperty (IDs::clipReverse, true));
    }

    // A node of another type must pass through untouched, which shows in its having no properties
    // afterwards.
    juce::ValueTree notATrack (IDs::NOTE);
    state.getTracks().applyTrackDefaults (notATrack);
    EXPECT_EQ (notATrack.getNumProperties(), 0);
}

TEST (ProjectState, FreeMidiChannel)
{
    struct ChannelCase
    {
        const char* label;
        std::vector<juce::ValueTree> tracks;
        int expected;
    };

    // Takes channels 0 to 15 except 9, giving indices 0 to 14. No channel is then left to offer,
    // as 9 is kept out of the search, and the answer falls back to 0.
    std::vector<juce::ValueTree> fifteen;
    for (int channel = 0; channel < 16; ++channel)
        if (channel != 9)
            fifteen.push_back (makeTrack ((int) fifteen.size(), channel));

    // The search gives the lowest channel that no MIDI track uses, passing over 9. A track without
    // a channel blocks the one equal to its index, so indices 0 and 1 leave 2 as the first free. A
    // channel of 40 counts as 15, so together with channel 0 the answer is 1.
    const ChannelCase cases[] = {
        { "channels 0 to 3", { makeTrack (0, 0), makeTrack (1, 1), makeTrack (2, 2), makeTrack (3, 3) }, 4 },
        { "every channel but 9", fifteen, 0 },
        { "index 9 without channel blocks nothing", { makeTrack (9, {}) }, 0 },
        { "index used when no channel", { makeTrack (0, {}), makeTrack (1, {}) }, 2 },
        { "out-of-range channel is clamped", { makeTrack (0, 40), makeTrack (1, 0) }, 1 },
        { "audio tracks do not count", { makeTrack (0, 0, "audio") }, 0 },
        { "channel 8 taken skips 9", { makeTrack (0, 0), makeTrack (1, 1), makeTrack (2, 2), makeTrack (3, 3),
                                       makeTrack (4, 4), makeTrack (5, 5), makeTrack (6, 6), makeTrack (7, 7),
                                       makeTrack (8, 8) }, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Project::ProjectState state;
        auto mixer = state.getMixerNode();
        // The four default tracks hold channels 0 to 3 and would block them in every case.
        mixer.removeAllChildren (nullptr);
        // A ValueTree node can have only one parent, so the mixer gets a copy and the nodes in the
        // table stay free.
        for (auto& track : c.tracks)
            mixer.appendChild (track.createCopy(), nullptr);

        EXPECT_EQ (state.getTracks().findFreeMidiChannel(), c.expected);
    }
}

TEST (ProjectState, AddMidiTrack)
{
    Project::ProjectState state;

    // An empty name asks for the default one. Channels 0 to 3 are taken by the default tracks, so
    // the new track gets 4.
    auto track = state.getTracks().addMidiTrack ({}, "default_sine", true);
    EXPECT_EQ ((int) track.getProperty (IDs::index), 4);
    EXPECT_EQ (track.getProperty (IDs::name).toString(), "Track 5");
    EXPECT_EQ ((int) track.getProperty (IDs::midiChannel), 4);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Add MIDI Track");
    EXPECT_TRUE (state.dirty);

    // One undo must remove the whole track, so adding the node and setting its properties form a
    // single step.
    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 4);

    // This track is placed on channel 9, although a free-channel search would give 4 now that the
    // first addition has been undone.
    auto drums = state.getTracks().addMidiTrack ("Drums", "default_sine", true);
    EXPECT_EQ ((int) drums.getProperty (IDs::midiChannel), 9);

    // The same name with the mpc_pads instrument and false as last argument must stay off channel
    // 9.
    auto pads = state.getTracks().addMidiTrack ("Drums", "mpc_pads", false);
    EXPECT_NE ((int) pads.getProperty (IDs::midiChannel), 9);
    EXPECT_EQ (pads.getProperty (IDs::instrumentId).toString(), "mpc_pads");
}

TEST (ProjectState, TrackKeysAndAudioIds)
{
    // The two id makers treat negative numbers differently: makeTrackId raises them to 0,
    // makeAudioTrackId writes them as they are.
    EXPECT_EQ (Project::makeTrackId (-3), "track_0");
    EXPECT_EQ (Project::makeTrackId (12), "track_12");
    EXPECT_EQ (Project::makeAudioTrackId (-3), "audio_track_-3");

    Project::ProjectState state;
    // Audio ids start at 1, and -1 is the answer for a track that is not an audio track.
    EXPECT_EQ (state.getTracks().nextAudioTrackId(), 1);
    EXPECT_EQ (state.getTracks().getAudioTrackId (0), -1);
    EXPECT_FALSE (state.getTracks().isAudioTrackIndex (0));

    auto audio = makeTrack (4, {}, "audio");
    // Index 4 and audio id 7 are separate numbers. The next id is the highest plus one, so the
    // unused ids below 7 are not filled.
    audio.setProperty (IDs::audioTrackId, 7, nullptr);
    state.getMixerNode().appendChild (audio, nullptr);
    EXPECT_TRUE (state.getTracks().isAudioTrackIndex (4));
    EXPECT_EQ (state.getTracks().getAudioTrackId (4), 7);
    EXPECT_EQ (state.getTracks().nextAudioTrackId(), 8);
}

TEST (ProjectState, GenerationBpmIsClamped)
{
    // Input that is not finite or not above zero gives 120. Other values are limited to 30 to 300,
    // so 10 becomes 30 and 500 becomes 300. Infinity belongs to the first group and does not end
    // up at 300.
    const std::pair<double, double> cases[] = { { std::numeric_limits<double>::quiet_NaN(), 120.0 },
                                                { std::numeric_limits<double>::infinity(), 120.0 },
                                                { 0.0, 120.0 },
                                                { -5.0, 120.0 },
                                                { 10.0, 30.0 },
                                                { 500.0, 300.0 },
                                                { 128.5, 128.5 } };

    for (auto [input, expected] : cases)
    {
        SCOPED_TRACE (input);
        Project::ProjectState state;
        // With the node removed, the setter has to create it as well as write the tempo. The
        // canUndo() check below covers both steps.
        state.tree.removeChild (state.tree.getChildWithName (IDs::GENERATION), nullptr);
        state.getGeneration().setGenerationBpm (input);
        const auto generation = state.tree.getChildWithName (IDs::GENERATION);
        ASSERT_TRUE (generation.isValid());
        EXPECT_EQ ((double) generation.getProperty (IDs::bpm), expected);
        EXPECT_FALSE (state.undoManager.canUndo());
    }
}

TEST (ProjectState, PreferLiveMixIsNotUndoable)
{
    Project::ProjectState state;
    // Switching this must not leave a step on the undo list, or a later undo would flip it back.
    state.getMixer().setPreferLiveMix (true);
    EXPECT_TRUE (state.getMixer().getPreferLiveMix());
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (ProjectState, ListenersIgnoreNullAndDuplicates)
{
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } counter;

    Project::ProjectState state;
    // A null listener is ignored and adding the same one twice registers it once, so a single
    // rename counts 1 and not 2. One removal is then enough to silence it.
    state.addListener (nullptr);
    state.addListener (&counter);
    state.addListener (&counter);
    state.getTracks().getTrack (0).setProperty (IDs::name, "x", nullptr);
    EXPECT_EQ (counter.count, 1);

    state.removeListener (&counter);
    state.getTracks().getTrack (0).setProperty (IDs::name, "y", nullptr);
    EXPECT_EQ (counter.count, 1);
}
} // namespace

namespace
{
TEST (ProjectTrack, TypedReadsOfFileTextAndDefaults)
{
    juce::ValueTree node (IDs::TRACK);
    // On an empty node each read gives its default; an index of -1 stands for none.
    EXPECT_EQ (Project::Track (node).getIndex(), -1);
    EXPECT_DOUBLE_EQ (Project::Track (node).getVolume(), (double) 0.8f);
    EXPECT_EQ (Project::Track (node).getInstrumentId(), "default_sine");

    // Values read back from a file are text.
    node.setProperty (IDs::index, "3", nullptr);
    node.setProperty (IDs::mute, "1", nullptr);
    node.setProperty (IDs::sendB, "0.25", nullptr);
    const Project::Track track (node);
    EXPECT_EQ (track.getIndex(), 3);
    EXPECT_TRUE (track.isMuted());
    EXPECT_FALSE (track.isSoloed());
    // Send levels are numbered from 0, so 1 reads sendB. Number 2 gives 0.0 instead of failing.
    EXPECT_DOUBLE_EQ (track.getSendLevel (1), 0.25);
    EXPECT_DOUBLE_EQ (track.getSendLevel (2), 0.0);

    // Set after the wrapper was built. The wrapper still sees the change, because it reads the
    // shared node on each call and keeps no values of its own.
    node.setProperty (IDs::trackType, "audio", nullptr);
    EXPECT_TRUE (track.isAudio());
    // The "default_sine" fallback seen above does not apply to an audio track, which has no
    // instrument.
    EXPECT_TRUE (track.getInstrumentId().isEmpty());
}
} // namespace
