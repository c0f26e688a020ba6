#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// A project as an older version wrote it: tracks 0..3, notes numbered by "c", no migration mark.
juce::ValueTree makeOldProject (std::initializer_list<juce::var> noteTracks)
{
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
        if (! c.isVoid())
            note.setProperty (IDs::c, c, nullptr);
        notes.appendChild (note, nullptr);
    }

    root.appendChild (notes, nullptr);
    return root;
}

juce::File writeXml (const juce::ValueTree& tree, const juce::File& file)
{
    EXPECT_TRUE (tree.createXml()->writeTo (file));
    return file;
}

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

        if (c.audioTrackAt4)
        {
            juce::ValueTree audio (IDs::TRACK);
            audio.setProperty (IDs::index, 4, nullptr);
            audio.setProperty (IDs::trackType, "audio", nullptr);
            old.getChildWithName (IDs::MIXER).appendChild (audio, nullptr);
        }

        Project::ProjectState state;
        ASSERT_TRUE (state.loadFromFile (writeXml (old, temp.getChildFile ("old.hxv"))));
        EXPECT_EQ (noteTracksOf (state.tree), c.expected);
        EXPECT_EQ (state.tree.hasProperty (IDs::legacyTrackChannelsFixed), c.marked);
        EXPECT_FALSE (state.dirty);
        EXPECT_FALSE (state.undoManager.canUndo());
    }
}

TEST (ProjectFile, MigrationRunsOnceAndNeverOnProjectsWrittenHere)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("song.hxv");

    Project::ProjectState state;
    ASSERT_TRUE (state.loadFromFile (writeXml (makeOldProject ({ 1, 2 }), file)));
    EXPECT_EQ (noteTracksOf (state.tree), (std::vector<int> { 0, 1 }));

    // Move every note to tracks after the first, as a user may; saving and opening must keep them there.
    for (auto note : state.tree.getChildWithName (IDs::NOTES))
        note.setProperty (IDs::c, 2, nullptr);

    ASSERT_TRUE (state.saveToFile (file));
    ASSERT_TRUE (state.loadFromFile (file));
    EXPECT_EQ (noteTracksOf (state.tree), (std::vector<int> { 2, 2 }));

    // A new project carries the mark too.
    Project::ProjectState fresh;
    auto notes = fresh.tree.getChildWithName (IDs::NOTES);
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::c, 1, nullptr);
    notes.appendChild (note, nullptr);
    ASSERT_TRUE (fresh.saveToFile (file));
    ASSERT_TRUE (fresh.loadFromFile (file));
    EXPECT_EQ (noteTracksOf (fresh.tree), (std::vector<int> { 1 }));
}

TEST (ProjectFile, FilesThatAreNotProjectsLeaveTheProjectAsItWas)
{
    testsupport::TempFolder temp;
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
        state.getTrack (0).setProperty (IDs::name, "Mine", nullptr);
        const auto before = state.tree.createCopy();

        const auto file = temp.getChildFile ("bad.hxv");
        ASSERT_TRUE (file.replaceWithText (content));

        juce::String error;
        EXPECT_FALSE (Project::ProjectState::readProjectFile (file, error).isValid());
        EXPECT_TRUE (error.isNotEmpty());

        EXPECT_FALSE (state.loadFromFile (file));
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
        EXPECT_TRUE (state.dirty);
        EXPECT_TRUE (state.projectFile.isEmpty());
    }

    Project::ProjectState state;
    EXPECT_FALSE (state.loadFromFile (temp.getChildFile ("missing.hxv")));
    EXPECT_FALSE (state.loadFromFile (temp.getFolder()));
}

TEST (ProjectFile, LoadFillsDefaultsAndMovesListenersWithoutRedirect)
{
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property == IDs::mixerRevision && node.hasType (IDs::MIXER))
                ++revisions;
            else
                ++changes;
        }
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
    state.getTrack (0).setProperty (IDs::name, "x", &state.undoManager);
    recorder.changes = 0;

    const auto file = writeXml (old, temp.getChildFile ("old.hxv"));
    ASSERT_TRUE (state.loadFromFile (file));

    EXPECT_EQ (recorder.redirects, 0);
    EXPECT_EQ (recorder.revisions, 1);
    EXPECT_EQ (state.projectFile, file.getFullPathName());
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_FALSE (state.dirty);

    const auto mixer = state.getMixerNode();
    EXPECT_DOUBLE_EQ ((double) mixer.getProperty (IDs::masterVolume), 1.0);
    EXPECT_EQ (state.getTrack (2).getProperty (IDs::instrumentId).toString(), "default_sine");
    EXPECT_EQ ((int) state.getTrack (4).getProperty (IDs::audioTrackId), 1);
    EXPECT_TRUE (state.getTrack (4).getChildWithName (IDs::AUDIO_CLIPS).isValid());

    // The listener follows the new tree.
    recorder.changes = 0;
    state.getTrack (1).setProperty (IDs::name, "Bass", nullptr);
    EXPECT_EQ (recorder.changes, 1);
    state.removeListener (&recorder);
}

TEST (ProjectFile, SaveAndOpenGiveAnEqualTree)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("round.hxv");

    Project::ProjectState state;
    state.setGenerationData ("lofi \"beats\" & <tags>", 84, "F# minor", "lofi");
    state.setTrackVolume (1, 0.37f);
    state.setSynthMacro (0, 3, 0.7f, true);
    state.addMidiTrack ("Drums", "default_sine", true);

    Project::TrackTakes takes;
    takes.baseName = "Lead";
    takes.displayName = "Lead";
    Project::TakeEntry take;
    take.takeId = Project::makeTakeId (1);
    take.notes.push_back ({ 64, 1.5, 0.5, 80 });
    takes.takes.push_back (take);
    state.takeMap[0] = takes;

    ASSERT_TRUE (state.saveToFile (file));
    EXPECT_FALSE (state.dirty);
    EXPECT_EQ (state.projectFile, file.getFullPathName());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    Project::ProjectState reopened;
    ASSERT_TRUE (reopened.loadFromFile (file));
    EXPECT_EQ (reopened.tree.toXmlString(), state.tree.toXmlString());
    EXPECT_TRUE (reopened.tree.isEquivalentTo (state.tree));
    ASSERT_EQ (reopened.takeMap.count (0), 1u);
    EXPECT_EQ (reopened.takeMap.at (0).takes.front().notes.front().noteNumber, 64);
}

TEST (ProjectFile, FailedWriteReturnsFalseAndKeepsTheFlags)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("song.hxv"); // a folder in the way of the file
    ASSERT_TRUE (target.getChildFile ("keep.txt").create());

    Project::ProjectState state;
    state.getTrack (0).setProperty (IDs::name, "changed", nullptr);
    EXPECT_FALSE (state.saveToFile (target));
    EXPECT_TRUE (state.dirty);
    EXPECT_TRUE (state.projectFile.isEmpty());
    EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
}

TEST (ProjectFile, FailedWriteKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("song.hxv");
    ASSERT_TRUE (file.replaceWithText ("old contents"));
    ASSERT_TRUE (folder.setReadOnly (true));

    Project::ProjectState state;
    state.getTrack (0).setProperty (IDs::name, "changed", nullptr);
    const bool saved = state.saveToFile (file);
    folder.setReadOnly (false);

    if (saved)
        GTEST_SKIP() << "the folder stayed writable (running as root?)";

    EXPECT_EQ (file.loadFileAsString(), "old contents");
    EXPECT_TRUE (state.dirty);
    EXPECT_TRUE (state.projectFile.isEmpty());
}
} // namespace
