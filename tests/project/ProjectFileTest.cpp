/*
 * Checks that a project survives saving and opening, that older files are brought up to date on
 * load, and that a failed load or save leaves the project and the disk as they were. The tests
 * build a ProjectState or a bare tree, write it to a TempFolder, load it and compare trees, flags
 * and undo history. Loading reads the file into a tree first and then puts that tree in place of
 * the current one, so the two steps can also be tested apart. Old projects come from
 * makeOldProject and writeXml, which bypass the normal save.
 */
#include "engine/pads/MpcPadSettings.h"
#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include "support/TestSupport.h"
#include "util/ReplacementFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// A project as an older version wrote it: tracks 0..3, notes numbered by "c", no migration mark.
juce::ValueTree makeOldProject (std::initializer_list<juce::var> noteTracks)
{
    // The root carries a version but not legacyTrackChannelsFixed, and that absence is what makes
    // a load consider moving the notes.
    juce::ValueTree root (IDs::PROJECT);
    root.setProperty (IDs::version, "1.0.0", nullptr);
    juce::ValueTree mixer (IDs::MIXER);

    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        mixer.appendChild (track, nullptr);
    }

    root.appendChild (mixer, nullptr);
    juce::ValueTree notes (IDs::NOTES);

    for (auto& c : noteTracks)
    {
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, 60, nullptr);
        // A void entry leaves the track property out altogether, for the case of a note without a
        // track.
        if (! c.isVoid())
            note.setProperty (IDs::c, c, nullptr);
        notes.appendChild (note, nullptr);
    }

    root.appendChild (notes, nullptr);
    return root;
}

// Writing the tree directly keeps the migration mark out of the file, since a normal save adds it.
// EXPECT_TRUE is used because the fatal ASSERT macros cannot stand in a function that returns a
// value.
juce::File writeXml (const juce::ValueTree& tree, const juce::File& file)
{
    EXPECT_TRUE (tree.createXml()->writeTo (file));
    return file;
}

// A note without a track reads as -99, a number that none of the cases uses for a real track.
std::vector<int> noteTracksOf (const juce::ValueTree& root)
{
    std::vector<int> tracks;
    for (const auto& note : root.getChildWithName (IDs::NOTES))
        tracks.push_back (note.getProperty (IDs::c, -99));
    return tracks;
}

TEST (ProjectFile, LegacyNoteTrackMigration)
{
    struct MigrationCase
    {
        const char* label;
        std::initializer_list<juce::var> notes;
        bool audioTrackAt4;
        std::vector<int> expected;
        bool marked;
    };
    // Notes move down by one only when each of them lies on tracks 1 to 4, four being the number
    // of non-audio tracks. So 1, 2, 4 becomes 0, 1, 3, while a 0, a 5 or a missing track leaves
    // the whole list alone and unmarked.
    const MigrationCase cases[] = {
        { "tracks 1, 2 and 4 move down", { 1, 2, 4 }, false, { 0, 1, 3 }, true },
        { "a note on track 0 keeps all", { 0, 1, 2 }, false, { 0, 1, 2 }, false },
        { "a note above the last track keeps all", { 1, 5 }, false, { 1, 5 }, false },
        { "audio tracks do not count", { 1, 5 }, true, { 1, 5 }, false },
        { "a note without a track keeps all", { 1, juce::var() }, false, { 1, -99 }, false },
        { "no notes", {}, false, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        testsupport::TempFolder temp;
        auto old = makeOldProject (c.notes);

        // Were the audio track counted there would be five tracks, and the note on 5 would wrongly
        // count as in range.
        if (c.audioTrackAt4)
        {
            juce::ValueTree audio (IDs::TRACK);
            audio.setProperty (IDs::index, 4, nullptr);
            audio.setProperty (IDs::trackType, "audio", nullptr);
            old.getChildWithName (IDs::MIXER).appendChild (audio, nullptr);
        }

        Project::ProjectState state;
        ASSERT_TRUE (state.getFile().loadFromFile (writeXml (old, temp.getChildFile ("old.hxv"))));
        EXPECT_EQ (noteTracksOf (state.tree), c.expected);
        EXPECT_EQ (state.tree.hasProperty (IDs::legacyTrackChannelsFixed), c.marked);
        // The migration is part of the load, so it must show neither as an unsaved change nor as
        // an undo step.
        EXPECT_FALSE (state.dirty);
        EXPECT_FALSE (state.undoManager.canUndo());
    }
}

TEST (ProjectFile, MigrationRunsOnceAndNeverOnProjectsWrittenHere)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("song.hxv");

    Project::ProjectState state;
    ASSERT_TRUE (state.getFile().loadFromFile (writeXml (makeOldProject ({ 1, 2 }), file)));
    EXPECT_EQ (noteTracksOf (state.tree), (std::vector<int> { 0, 1 }));

    // Move every note to tracks after the first, as a user may; saving and opening must keep them there.
    for (auto note : state.tree.getChildWithName (IDs::NOTES))
        note.setProperty (IDs::c, 2, nullptr);

    ASSERT_TRUE (state.getFile().saveToFile (file));
    ASSERT_TRUE (state.getFile().loadFromFile (file));
    // Notes on 2 and 2 fit the pattern of an old file and would become 1 and 1 if the mark were
    // not saved after the first migration.
    EXPECT_EQ (noteTracksOf (state.tree), (std::vector<int> { 2, 2 }));

    // A new project carries the mark too.
    Project::ProjectState fresh;
    // One note on track 1 also looks like an old file, so only the mark on a new project keeps it
    // in place.
    auto notes = fresh.tree.getChildWithName (IDs::NOTES);
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::c, 1, nullptr);
    notes.appendChild (note, nullptr);
    ASSERT_TRUE (fresh.getFile().saveToFile (file));
    ASSERT_TRUE (fresh.getFile().loadFromFile (file));
    EXPECT_EQ (noteTracksOf (fresh.tree), (std::vector<int> { 1 }));
}

TEST (ProjectFile, AnOldFileThatWasNotMigratedIsMarkedByItsFirstSave)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("old.hxv");

    // A note on track 0 keeps the old file as it is, and unmarked.
    Project::ProjectState state;
    ASSERT_TRUE (state.getFile().loadFromFile (writeXml (makeOldProject ({ 0, 1, 2 }), file)));
    ASSERT_FALSE (state.tree.hasProperty (IDs::legacyTrackChannelsFixed));

    // The user deletes the note of track 0; every other note now lies on tracks 1..m.
    auto notes = state.tree.getChildWithName (IDs::NOTES);
    // Without a mark the remaining notes on 1 and 2 would be moved on the next open, which is why
    // the save has to add it.
    notes.removeChild (0, nullptr);

    ASSERT_TRUE (state.getFile().saveToFile (file));
    EXPECT_FALSE (state.tree.hasProperty (IDs::legacyTrackChannelsFixed)); // the live tree is left alone
    // The save put the mark into the file only, so it appears in the tree after this load.
    ASSERT_TRUE (state.getFile().loadFromFile (file));
    EXPECT_EQ (noteTracksOf (state.tree), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE ((bool) state.tree.getProperty (IDs::legacyTrackChannelsFixed));
}

TEST (ProjectFile, FilesThatAreNotProjectsLeaveTheProjectAsItWas)
{
    testsupport::TempFolder temp;
    // The root name is matched with case, so a well-formed "project" root is refused like any
    // other name.
    juce::ValueTree lowerCase ("project");
    lowerCase.setProperty (IDs::version, "1.1.0", nullptr);

    const std::pair<const char*, juce::String> files[] = {
        { "lower-case root", lowerCase.toXmlString() },
        { "other root", "<?xml version=\"1.0\"?>\n<SONG/>\n" },
        { "cut off", juce::ValueTree (IDs::PROJECT).toXmlString().dropLastCharacters (3) },
        { "cut mid-attribute", "<?xml version=\"1.0\"?>\n<PROJECT version=\"1.1" },
        { "JSON", "{\"prompt\": \"x\"}" },
        { "empty", "" },
        { "binary", juce::String::fromUTF8 ("\x01\x02\xff\xfe garbage") },
    };

    for (auto& [label, content] : files)
    {
        SCOPED_TRACE (label);
        Project::ProjectState state;
        // None of the files contains this name, so a replaced or reset tree would differ from the
        // copy taken next.
        state.getTracks().getTrack (0).setProperty (IDs::name, "Mine", nullptr);
        const auto before = state.tree.createCopy();

        const auto file = temp.getChildFile ("bad.hxv");
        ASSERT_TRUE (file.replaceWithText (content));

        juce::String error;
        // The reader is tried by itself first, since it is the part that fills in the error text;
        // loadFromFile reports only true or false.
        EXPECT_FALSE (Project::ProjectFile::readProjectFile (file, error).isValid());
        EXPECT_TRUE (error.isNotEmpty());

        // After a refused file the tree, the dirty flag and the path stay as they were. A path
        // taken over too early would name the bad file as the project's own.
        EXPECT_FALSE (state.getFile().loadFromFile (file));
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
        EXPECT_TRUE (state.dirty);
        EXPECT_TRUE (state.getFile().getPath().isEmpty());
    }

    Project::ProjectState state;
    EXPECT_FALSE (state.getFile().loadFromFile (temp.getChildFile ("missing.hxv")));
    EXPECT_FALSE (state.getFile().loadFromFile (temp.getFolder()));
}

TEST (ProjectFile, LoadFillsDefaultsAndMovesListenersWithoutRedirect)
{
    struct Recorder : juce::ValueTree::Listener
    {
        // mixerRevision is counted apart from other changes, so the test can ask for exactly one
        // bump per load.
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property == IDs::mixerRevision && node.hasType (IDs::MIXER))
                ++revisions;
            else
                ++changes;
        }
        // JUCE sends this callback when a listened ValueTree object is assigned another tree. The
        // load is expected to move the listeners without it.
        void valueTreeRedirected (juce::ValueTree&) override { ++redirects; }
        int revisions = 0, changes = 0, redirects = 0;
    } recorder;

    testsupport::TempFolder temp;
    auto old = makeOldProject ({});
    juce::ValueTree audio (IDs::TRACK);
    audio.setProperty (IDs::index, 4, nullptr);
    audio.setProperty (IDs::trackType, "audio", nullptr);
    old.getChildWithName (IDs::MIXER).appendChild (audio, nullptr);

    Project::ProjectState state;
    state.addListener (&recorder);
    state.undoManager.beginNewTransaction ("Rename");
    // This leaves an undo step behind, which the load must clear because it belongs to the
    // replaced tree.
    state.getTracks().getTrack (0).setProperty (IDs::name, "x", &state.undoManager);
    recorder.changes = 0;

    const auto file = writeXml (old, temp.getChildFile ("old.hxv"));
    ASSERT_TRUE (state.getFile().loadFromFile (file));

    EXPECT_EQ (recorder.redirects, 0);
    EXPECT_EQ (recorder.revisions, 1);
    EXPECT_EQ (state.getFile().getPath(), file.getFullPathName());
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_FALSE (state.dirty);

    const auto mixer = state.getMixerNode();
    // The old file holds none of the values checked here, so the volume, the instrument, the audio
    // track id and the clip list are filled in by the load.
    EXPECT_DOUBLE_EQ ((double) mixer.getProperty (IDs::masterVolume), 1.0);
    EXPECT_EQ (state.getTracks().getTrack (2).getProperty (IDs::instrumentId).toString(), "default_sine");
    EXPECT_EQ ((int) state.getTracks().getTrack (4).getProperty (IDs::audioTrackId), 1);
    EXPECT_TRUE (state.getTracks().getTrack (4).getChildWithName (IDs::AUDIO_CLIPS).isValid());

    // The listener follows the new tree.
    recorder.changes = 0;
    // A change made on the new tree reaches the recorder, so it was really attached to that tree
    // and not left on the old one.
    state.getTracks().getTrack (1).setProperty (IDs::name, "Bass", nullptr);
    EXPECT_EQ (recorder.changes, 1);
    state.removeListener (&recorder);
}

// An open gives back the project it replaced, for another thread to free, only when nothing holds
// any of it any more (the cleared undo history held it too); a note still held elsewhere (by a view,
// a listener's node) keeps it on this thread.
TEST (ProjectFile, AnOpenGivesBackTheReplacedProjectOnlyWhenNothingElseHoldsIt)
{
    testsupport::TempFolder temp;
    const auto file = writeXml (makeOldProject ({ 1, 2, 3 }), temp.getChildFile ("old.hxv"));
    // Reading and adopting are separate calls here because the result of interest comes from
    // adoptLoadedTree: the replaced project, or an invalid tree if something still holds it.
    const auto open = [&] (Project::ProjectState& state)
    {
        juce::String error;
        return state.getFile().adoptLoadedTree (Project::ProjectFile::readProjectFile (file, error), file);
    };

    Project::ProjectState state;
    open (state);
    state.undoManager.beginNewTransaction ("Rename");
    state.getTracks().getTrack (0).setProperty (IDs::name, "x", &state.undoManager);
    // A deep copy, so keeping it does not hold any node of the project itself.
    const auto edited = state.getTree().createCopy();

    const auto replaced = open (state);
    ASSERT_TRUE (replaced.isValid());
    EXPECT_TRUE (replaced.isEquivalentTo (edited));
    EXPECT_FALSE (replaced.getParent().isValid());
    EXPECT_NE (replaced, state.getTree());

    // A note held by a view.
    const auto note = state.getTree().getChildWithName (IDs::NOTES).getChild (0);
    ASSERT_TRUE (note.isValid());
    // The note keeps the project it came from alive, so this open gives back an invalid tree. It
    // belongs to that project alone: the one opened here is not held by it, and the next open can
    // hand that one over while the note is still in scope.
    EXPECT_FALSE (open (state).isValid());

    // Let go, the next open gives the project back again.
    EXPECT_TRUE (open (state).isValid());
}

TEST (ProjectFile, SaveAndOpenGiveAnEqualTree)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("round.hxv");

    Project::ProjectState state;
    // Quotes, an ampersand and angle brackets must be escaped in the file and come back unchanged.
    state.getGeneration().setGenerationData ("lofi \"beats\" & <tags>", 84, "F# minor", "lofi");
    state.getMixer().setTrackVolume (1, 0.37f);
    state.getSynthSettings().setSynthMacro (0, 3, 0.7f, true);
    state.getTracks().addMidiTrack ("Drums", "default_sine", true);

    Project::TrackTakes takes;
    takes.baseName = "Lead";
    takes.displayName = "Lead";
    Project::TakeEntry take;
    take.takeId = Project::makeTakeId (1);
    take.notes.push_back ({ 64, 1.5, 0.5, 80 });
    takes.takes.push_back (take);
    // The take is put straight into the map of the first state, so the second can have it only
    // from the file.
    state.getTakes().getMap()[0] = takes;

    ASSERT_TRUE (state.getFile().saveToFile (file));
    EXPECT_FALSE (state.dirty);
    EXPECT_EQ (state.getFile().getPath(), file.getFullPathName());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    Project::ProjectState reopened;
    ASSERT_TRUE (reopened.getFile().loadFromFile (file));
    EXPECT_EQ (reopened.tree.toXmlString(), state.tree.toXmlString());
    EXPECT_TRUE (reopened.tree.isEquivalentTo (state.tree));
    ASSERT_EQ (reopened.getTakes().getMap().count (0), 1u);
    EXPECT_EQ (reopened.getTakes().getMap().at (0).takes.front().notes.front().noteNumber, 64);
}

// Every reader of the model sees the same project after a save and an open, although every value
// comes back from the file as text.
TEST (ProjectFile, EveryPartOfTheModelReadsTheSameAfterSaveAndOpen)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("full.hxv");

    Project::ProjectState state;
    state.getNotes().addNote (60, 1.0, 2.0, 90, 1);
    state.getNotes().addNote (62, 5.0, 1.0, 80, 1);
    state.getNotes().addNote (64, 20.0, 0.5, 70, 2);
    // Beat 4 falls in the gap between the first note, beats 1 to 3, and the second, beats 5 to 6,
    // so the split cuts no note in two.
    ASSERT_TRUE (state.getNotes().splitMidiClip (1, "synth_1_0", 4.0).isNotEmpty());
    ASSERT_TRUE (state.getNotes().setMidiClipMuted (2, "synth_2_4", true));

    const auto audio = state.getTracks().addAudioTrack ("Vox", true);
    // The index is taken from the new track, not assumed, because the clip and filter calls below
    // need it.
    const int audioIndex = audio.getProperty (IDs::index);
    state.getAudioClips().addAudioClip (audioIndex, "vox-1", "Vox", "/audio/vox.wav", 2.0, 96.0, 0.5, 3.0, -6.0f, 0.1, 0.2,
                        false, 0xff336699, true);
    state.getAudioClips().setAudioClipLooplet (audioIndex, "vox-1", true, 0.25f, 0.75f, true);
    state.getAudioClips().setAudioTrackFilterCutoffs (audioIndex, 80.0f, 12000.0f);

    // The parameters mix a fraction and a whole number, so a loss of number type can show in the
    // JSON compared at the end.
    state.getFxChains().setFxChainFromJson (
        "master", R"([{"id": "u1", "type": "limiter", "parameters": {"ceiling": -0.3, "routing": 1}}])");
    state.getFxChains().setFxChainFromJson (Project::makeAudioTrackId (1), R"([{"id": "u2", "type": "compressor"}])");

    std::array<hxv::MpcPadSettings, 16> pads;
    for (int i = 0; i < 16; ++i)
    {
        pads[(size_t) i] = hxv::MpcPadSettings::forNote (36 + i);
        pads[(size_t) i].samplePath = "/kit/pad" + juce::String (i) + ".wav";
        pads[(size_t) i].sliceEndSample = 48000LL * 60 * 60; // past the 32-bit range
        // Only pad 3 has a gain. The others keep 0, which is stored by leaving the property out,
        // as the check on pad 4 shows.
        pads[(size_t) i].gainDb = i == 3 ? -4.5f : 0.0f;
    }
    int padTrack = -1, channel = -1;
    ASSERT_TRUE (state.getPadKits().chopStemToPads (pads, -1, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", true, "Sample: Vox",
                                                    padTrack, channel, {}, {}));

    Project::AgentChatMessage message;
    message.role = "user";
    message.body = "make it punchier";
    message.inputTokens = 12;
    message.outputTokens = 34;
    message.totalTokens = 46;
    message.actionCards.push_back ({});
    message.actionCards.back().bpm = 96;
    // An empty thread id is accepted here: the message is found later in the active thread, and
    // its text has become the thread's title.
    state.getAgentChat().appendAgentMessage ({}, message);
    state.getAgentChat().setAttachContext (false);

    state.getSynthSettings().setSynthDeepParams (0, R"({"osc": 2})", true);
    state.getInstruments().changeInstrument (0, "Piano", "/inst/piano.sf2");
    state.getInstruments().setTrackPluginState (3, "QUJD", {});

    Project::TrackTakes takes;
    takes.baseName = "Keys";
    takes.displayName = "Keys";
    takes.activeTakeNumber = 2;
    // Take 1 is rated -1 and take 2 is rated 1, so the favoured take must come out as 2. Their
    // notes differ too, 61 at beat 0.5 and 62 at beat 1.
    for (int number : { 1, 2 })
    {
        Project::TakeEntry take;
        take.takeNumber = number;
        take.takeId = Project::makeTakeId (number);
        take.takeRating = number == 2 ? 1 : -1;
        take.notes.push_back ({ 60 + number, 0.5 * number, 0.25, 100 });
        takes.takes.push_back (take);
    }
    state.getTakes().getMap()[1] = takes;

    ASSERT_TRUE (state.getFile().saveToFile (file));

    Project::ProjectState reopened;
    ASSERT_TRUE (reopened.getFile().loadFromFile (file));
    EXPECT_TRUE (reopened.tree.isEquivalentTo (state.tree));
    EXPECT_FALSE (reopened.dirty);

    // The tree comparison above treats the text "1" and the number 1 as equal, so it cannot show
    // that a reader converts loaded text properly. The loop and the checks after it ask the
    // accessors themselves.
    for (int track = 0; track < 7; ++track)
    {
        SCOPED_TRACE ("track " + juce::String (track));
        const auto before = state.getNotes().getMidiClips (track);
        const auto after = reopened.getNotes().getMidiClips (track);
        ASSERT_EQ (after.size(), before.size());

        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (after[i].clipId, before[i].clipId);
            EXPECT_EQ (after[i].startBeats, before[i].startBeats);
            EXPECT_EQ (after[i].endBeats, before[i].endBeats);
            EXPECT_EQ (after[i].muted, before[i].muted);
            EXPECT_EQ (after[i].isImplicit, before[i].isImplicit);
        }

        EXPECT_EQ (reopened.getSynthSettings().getSynthDeepParamsJson (track), state.getSynthSettings().getSynthDeepParamsJson (track));
        EXPECT_EQ (reopened.getInstruments().getTrackPluginState (track), state.getInstruments().getTrackPluginState (track));
        EXPECT_EQ (reopened.getTracks().isAudioTrackIndex (track),
                   state.getTracks().isAudioTrackIndex (track));
        EXPECT_EQ (reopened.getTracks().getAudioTrackId (track), state.getTracks().getAudioTrackId (track));
        EXPECT_EQ (reopened.getAudioClips().getAudioTrackHpfCutoffHz (track), state.getAudioClips().getAudioTrackHpfCutoffHz (track));
        EXPECT_EQ (reopened.getAudioClips().getAudioTrackLpfCutoffHz (track), state.getAudioClips().getAudioTrackLpfCutoffHz (track));
        EXPECT_EQ (reopened.getSynthSettings().getSynthMacro (track, 0, -1.0f), state.getSynthSettings().getSynthMacro (track, 0, -1.0f));
    }

    // Beat 20 is where the note on track 2 starts, in the clip muted above.
    EXPECT_TRUE (reopened.getNotes().isBeatInMutedMidiClip (2, 20.0, {}));
    EXPECT_EQ (reopened.getMidiFiles().buildTrackChannelMap(), state.getMidiFiles().buildTrackChannelMap());

    bool loop = false, reverse = false;
    float loopStart = 0.0f, loopEnd = 0.0f;
    // The variables start at false and 0, so the values checked below can only come from the
    // loaded clip.
    ASSERT_TRUE (reopened.getAudioClips().getAudioClipLooplet ("vox-1", loop, loopStart, loopEnd, reverse));
    EXPECT_TRUE (loop && reverse);
    EXPECT_FLOAT_EQ (loopStart, 0.25f);
    EXPECT_FLOAT_EQ (loopEnd, 0.75f);
    const auto clip = reopened.getAudioClips().findAudioClip ("vox-1");
    // The colour is read as a 64-bit integer first, because 0xff336699 is larger than a signed
    // 32-bit int can hold.
    EXPECT_EQ ((juce::uint32) (juce::int64) clip.getProperty (IDs::colour), 0xff336699u);
    EXPECT_EQ ((double) clip.getProperty (IDs::gainDb), -6.0);

    EXPECT_EQ (reopened.getFxChains().fxChainsToJson(), state.getFxChains().fxChainsToJson());
    EXPECT_EQ (reopened.getFxChains().getTrackFxChainJson (1, audioIndex), state.getFxChains().getTrackFxChainJson (1, audioIndex));

    const auto padKit = reopened.getTracks().getTrack (padTrack).getChildWithName (IDs::MPC_PADS);
    ASSERT_EQ (padKit.getNumChildren(), 16);
    EXPECT_EQ ((juce::int64) padKit.getChild (5).getProperty (IDs::sliceEndSample), 48000LL * 60 * 60);
    EXPECT_EQ ((double) padKit.getChild (3).getProperty (IDs::gainDb), -4.5);
    EXPECT_FALSE (padKit.getChild (4).hasProperty (IDs::gainDb));
    EXPECT_EQ ((int) reopened.getTracks().getTrack (padTrack).getProperty (IDs::midiChannel), channel);

    const auto messages = reopened.getAgentChat().getAgentMessages (reopened.getAgentChat().getActiveAgentThreadId());
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].body, "make it punchier");
    EXPECT_EQ (messages[0].totalTokens, 46);
    ASSERT_EQ (messages[0].actionCards.size(), 1u);
    EXPECT_EQ (messages[0].actionCards[0].bpm, 96);
    EXPECT_FALSE (reopened.getAgentChat().getAttachContext());
    EXPECT_EQ (reopened.getAgentChat().listAgentThreads().front().title, "make it punchier");

    EXPECT_EQ (reopened.getTakes().getActiveTakeNumber (1), 2);
    EXPECT_EQ (reopened.getTakes().getTakeRatings (1), (std::vector<int> { -1, 1 }));
    EXPECT_EQ (reopened.getTakes().getFavouredTakeNumber (1), 2);
    EXPECT_EQ (reopened.getTakes().buildTakesPayload(), state.getTakes().buildTakesPayload());

    juce::MemoryOutputStream before, after;
    // Both states are rendered to MIDI files in memory, and equal bytes mean that the loaded
    // project exports exactly as the live one does.
    ASSERT_TRUE (state.getMidiFiles().buildMidiSequences().writeTo (before, 1));
    ASSERT_TRUE (reopened.getMidiFiles().buildMidiSequences().writeTo (after, 1));
    EXPECT_TRUE (before.getMemoryBlock() == after.getMemoryBlock());
}

TEST (ProjectFile, ANotesPlainNumbersAreReadAsNumbersAndOtherTextStaysAsWritten)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("typed.hxv");
    // The file is written as raw text to control the exact spelling of each number, such as 6e1,
    // .5 and +2.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROJECT legacyTrackChannelsFixed=\"1\"><NOTES>"
                          "<NOTE n=\"60\" s=\"1.5\" l=\"0.25\" v=\"-7\" c=\"3\"/>"
                          "<NOTE n=\"6e1\" s=\"two\" l=\".5\" v=\"99999999999\" c=\"1.0\"/>"
                          "</NOTES><TAKES><TAKE><NOTE n=\"64\" s=\"+2\"/></TAKE></TAKES></PROJECT>");

    juce::String error;
    const auto tree = Project::ProjectFile::readProjectFile (file, error);
    ASSERT_TRUE (tree.isValid()) << error;
    const auto notes = tree.getChildWithName (IDs::NOTES);
    // A note inside a take lies deeper in the tree and must be converted by the same rules.
    const auto inTake = tree.getChildWithName ("TAKES").getChild (0).getChild (0);

    struct Case
    {
        juce::ValueTree note;
        const juce::Identifier& id;
        juce::var expected;
    };
    // n, v and c take plain whole numbers: "6e1", "1.0" and the too large "99999999999" stay text.
    // s and l become doubles, so ".5" is 0.5 and "+2" is 2.0, while "two" stays text.
    const Case cases[] = {
        { notes.getChild (0), IDs::n, 60 },      { notes.getChild (0), IDs::s, 1.5 },
        { notes.getChild (0), IDs::l, 0.25 },    { notes.getChild (0), IDs::v, -7 },
        { notes.getChild (0), IDs::c, 3 },       { notes.getChild (1), IDs::n, "6e1" },
        { notes.getChild (1), IDs::s, "two" },   { notes.getChild (1), IDs::l, 0.5 },
        { notes.getChild (1), IDs::v, "99999999999" }, { notes.getChild (1), IDs::c, "1.0" },
        { inTake, IDs::n, 64 },                  { inTake, IDs::s, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toString() + " = " + c.note[c.id].toString());
        const auto& value = c.note[c.id];
        // juce::var would call the text "60" equal to the number 60, so the type is compared first
        // and then the value as text.
        EXPECT_EQ (value.isString(), c.expected.isString());
        EXPECT_EQ (value.isInt(), c.expected.isInt());
        EXPECT_EQ (value.isDouble(), c.expected.isDouble());
        EXPECT_EQ (value.toString(), c.expected.toString());
    }
}

// The file keeps the one form it has always had for a unit's knobs, a JSON text; only the tree
// holds them as typed values.
TEST (ProjectFile, AnOldProjectsEffectUnitsLoadTypedAndSaveAsTheSameBytes)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("old.hxv"), again = temp.getChildFile ("again.hxv");

    // An older file: the app's own save, with units whose text is no object or missing added by hand.
    {
        Project::ProjectState state;
        state.getNotes().addNote (60, 1.0, 2.0, 90, 1);
        state.getFxChains().setFxChainFromJson ("master", R"([{"id": "u1", "type": "limiter",
                                               "parameters": {"ceiling": -0.3, "routing": 1, "mode": "soft"}},
                                              {"id": "u2", "type": "gain"}])");
        ASSERT_TRUE (state.getFile().saveToFile (file));
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* bus = xml->getChildByName (IDs::FX_CHAINS)->getChildByName (IDs::FX_BUS);
        auto* unit = bus->getChildByName (IDs::FX_UNIT);
        ASSERT_EQ (unit->getNumChildElements(), 0);
        EXPECT_EQ (unit->getStringAttribute (IDs::parameters), R"({"ceiling": -0.3, "routing": 1, "mode": "soft"})");
        // This text is cut-off JSON and no object, so it cannot be split into knobs and has to
        // pass through load and save unchanged.
        unit->getNextElement()->setAttribute (IDs::parameters, "[1, 2");
        bus->createNewChildElement (IDs::FX_UNIT)->setAttribute (IDs::id, "u3");
        ASSERT_TRUE (xml->writeTo (file));
    }

    Project::ProjectState reopened;
    ASSERT_TRUE (reopened.getFile().loadFromFile (file));
    const auto bus = reopened.tree.getChildWithName (IDs::FX_CHAINS).getChild (0);
    const auto parameters = bus.getChild (0).getChildWithName (IDs::FX_PARAMETERS);
    // Once loaded, the JSON text is gone from the unit and its values live in the FX_PARAMETERS
    // child with their own types: a fraction as double, a whole number as int, a word as string.
    EXPECT_FALSE (bus.getChild (0).hasProperty (IDs::parameters));
    EXPECT_TRUE (parameters["ceiling"].isDouble());
    EXPECT_TRUE (parameters["routing"].isInt());
    EXPECT_TRUE (parameters["mode"].isString());
    EXPECT_EQ (bus.getChild (1)[IDs::parameters].toString(), "[1, 2") << "a text that is no object is kept";
    // The unit without a parameters text gets no empty child, so it stays as bare as it was in the
    // file.
    EXPECT_EQ (bus.getChild (2).getNumChildren(), 0);

    ASSERT_TRUE (reopened.getFile().saveToFile (again));
    // Byte equality also pins key order and number spelling, such as -0.3, which a tree comparison
    // might not show.
    EXPECT_EQ (again.loadFileAsString(), file.loadFileAsString());

    // A knob step is saved in the same form, and opens as the value it was.
    ASSERT_TRUE (reopened.getFxChains().setFxUnitParameter ("master", "u1", "ceiling", -1.5f, true));
    ASSERT_TRUE (reopened.getFile().saveToFile (again));
    const auto saved = juce::parseXML (again);
    // Only the ceiling changes, from -0.3 to -1.5; the other keys keep their order and spelling.
    EXPECT_EQ (saved->getChildByName (IDs::FX_CHAINS)->getChildByName (IDs::FX_BUS)->getChildByName (IDs::FX_UNIT)
                   ->getStringAttribute (IDs::parameters),
               R"({"ceiling": -1.5, "routing": 1, "mode": "soft"})");
    Project::ProjectState third;
    ASSERT_TRUE (third.getFile().loadFromFile (again));
    EXPECT_TRUE (third.tree.isEquivalentTo (reopened.tree));
}

TEST (ProjectFile, FailedWriteReturnsFalseAndKeepsTheFlags)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("song.hxv"); // a folder in the way of the file
    // Creating the child file also creates song.hxv as a folder, and with a file in it the folder
    // is not empty.
    ASSERT_TRUE (target.getChildFile ("keep.txt").create());

    Project::ProjectState state;
    state.getTracks().getTrack (0).setProperty (IDs::name, "changed", nullptr);
    EXPECT_FALSE (state.getFile().saveToFile (target));
    // The dirty flag and the path may change only after a successful write; otherwise the edit
    // would look saved.
    EXPECT_TRUE (state.dirty);
    EXPECT_TRUE (state.getFile().getPath().isEmpty());
    EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
}

TEST (ProjectFile, FailedWriteKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("song.hxv");
    ASSERT_TRUE (file.replaceWithText ("old contents"));

    // The temporary file goes below a regular file, so writing it fails, also for root.
    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    Project::ProjectState state;
    state.getTracks().getTrack (0).setProperty (IDs::name, "changed", nullptr);
    {
        // The redirect ends with this block, so the save at the end of the test can write its
        // temporary file again.
        util::ScopedReplacementFolder redirect (blocker.getChildFile ("tmp"));
        EXPECT_FALSE (state.getFile().saveToFile (file));
    }

    EXPECT_EQ (file.loadFileAsString(), "old contents");
    EXPECT_TRUE (state.dirty);
    EXPECT_TRUE (state.getFile().getPath().isEmpty());
    // The two entries are song.hxv and blocker themselves.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "no leftover";

    // Once the disk takes writes again, the same save works.
    EXPECT_TRUE (state.getFile().saveToFile (file));
    // "changed" is the track name set above, so the file now holds this project and not the old
    // contents.
    EXPECT_TRUE (file.loadFileAsString().contains ("changed"));
    EXPECT_FALSE (state.dirty);
}
} // namespace
