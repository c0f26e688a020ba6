/*
 * Checks how AppState saves, opens and exports a project, using real files in a temporary folder.
 * The fixture creates the files a project refers to, and makeState() gives a fresh AppState, so a
 * second one can reopen what the first wrote. The main path runs from fillProject() through
 * saveProject() to the stored XML, where paths below the project's folder are relative, and back
 * through loadProject(), which makes them absolute. Other tests check that a failed open, save or
 * export leaves the tree, flags, current file and recent list as they were.
 */
#include "state/AppState.h"
#include "project/Identifiers.h"

#include "support/TestSupport.h"
#include "util/ReplacementFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Both callbacks write to one list, so a test can check their order as well as their number.
struct LoadListener : AppState::Listener
{
    void projectLoaded (const juce::File& file) override { events.add ("loaded " + file.getFileName()); }
    void stateChanged() override { events.add ("state"); }
    juce::StringArray events;
};

// Records every path-like value the live tree takes, to catch the file form leaking into it.
struct PathWatcher : juce::ValueTree::Listener
{
    // Reads the value at the moment of the message. A relative path that is set and then put back
    // would go unnoticed if the tree were only compared afterwards.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (property == IDs::path || property == IDs::midiPath || property == IDs::audioPath
            || property == IDs::instrumentId)
            seen.add (node.getProperty (property).toString());
    }
    juce::StringArray seen;
};

class AppStateProjectTest : public ::testing::Test
{
protected:
    AppStateProjectTest()
    {
        songFolder = temp.getChildFile ("songs/first");
        takeFile = songFolder.getChildFile ("audio/take 1.wav");
        pianoFile = songFolder.getChildFile ("instruments/piano.sf2");
        midiFile = songFolder.getChildFile ("gen/result.mid");
        // Lies outside songFolder, so it is the one file that cannot be stored relative to a
        // project saved there.
        sharedSample = temp.getChildFile ("samples/kick.wav");
        // create() also makes the missing parent folders. The files stay empty, as the tests use
        // only their paths and their existence.
        for (auto& f : { takeFile, pianoFile, midiFile, sharedSample })
            EXPECT_TRUE (f.create());
    }

    std::unique_ptr<AppState> makeState()
    {
        // The counter gives each AppState its own settings file, so two of them in one test do not
        // share stored settings.
        return std::make_unique<AppState> (temp.getChildFile ("settings-" + juce::String (++settingsCount) + ".xml"));
    }

    // A project that names files in every place the file form rewrites.
    void fillProject (AppState& app)
    {
        auto& project = app.getProjectState();
        app.setPrompt ("night drive");
        app.setBpm (104);
        app.setKey ("E minor");
        app.setGenre ("synthwave");
        app.setGeneratedFiles (midiFile.getFullPathName(), {});

        auto audio = juce::ValueTree (IDs::TRACK);
        audio.setProperty (IDs::index, 4, nullptr);
        audio.setProperty (IDs::trackType, "audio", nullptr);
        juce::ValueTree clips (IDs::AUDIO_CLIPS);
        juce::ValueTree clip (IDs::AUDIO_CLIP);
        clip.setProperty (IDs::path, takeFile.getFullPathName(), nullptr);
        clips.appendChild (clip, nullptr);
        audio.appendChild (clips, nullptr);
        // Done while the track is detached, so listeners of the live tree get one finished node
        // and not a series of property changes.
        project.getTracks().applyTrackDefaults (audio);
        project.getMixerNode().appendChild (audio, nullptr);

        // Tracks 0 to 2 cover three kinds of value: a path behind the "sf2:" prefix, which must be
        // rewritten without losing the prefix; a plain instrument name behind the same prefix,
        // which must stay as it is; and a path outside the project's folder.
        project.getTracks().getTrack (0).setProperty (IDs::instrumentId,
                                                      "sf2:" + pianoFile.getFullPathName(),
                                                      nullptr);
        project.getTracks().getTrack (1).setProperty (IDs::instrumentId, "sf2:Grand Piano", nullptr);
        project.getTracks().getTrack (2).setProperty (IDs::path, sharedSample.getFullPathName(), nullptr);
        // Also puts the piano's path into the INSTRUMENTS node, where the save tests look for it
        // in the first child.
        project.getInstruments().changeInstrument (0, "piano", pianoFile.getFullPathName());
    }

    static juce::ValueTree readFileTree (const juce::File& file)
    {
        // Reads the file without going through AppState, so the paths appear as stored, before
        // loading makes them absolute.
        return juce::ValueTree::fromXml (file.loadFileAsString());
    }

    testsupport::TempFolder temp;
    juce::File songFolder, takeFile, pianoFile, midiFile, sharedSample;
    // Starts at 0 in each test, because GoogleTest builds a new fixture object for every one.
    int settingsCount = 0;
};

TEST_F (AppStateProjectTest, SaveAndOpenGiveAnEqualTreeWithRelativePathsOnlyInTheFile)
{
    auto app = makeState();
    fillProject (*app);
    // createCopy() makes an independent copy. Assigning the ValueTree would share the live node,
    // and the comparison after the save would then always succeed.
    const auto liveBefore = app->getProjectState().tree.createCopy();
    const auto file = songFolder.getChildFile ("song.hxv");

    PathWatcher watcher;
    app->getProjectState().addListener (&watcher);
    ASSERT_TRUE (app->saveProject (file));
    app->getProjectState().removeListener (&watcher);

    // A value may be empty, an absolute path, or an absolute path behind a prefix such as "sf2:",
    // for which the text after the first colon is tested. The check of the whole value covers
    // paths without a prefix, including those with a drive letter.
    for (auto& value : watcher.seen)
        EXPECT_TRUE (value.isEmpty() || juce::File::isAbsolutePath (value.fromFirstOccurrenceOf (":", false, false))
                     || juce::File::isAbsolutePath (value))
            << value.toStdString();

    EXPECT_TRUE (app->getProjectState().tree.isEquivalentTo (liveBefore)); // generation data was already current
    // The unsaved state is kept in two places, modified in AppState and dirty in ProjectState, and
    // a save must clear both.
    EXPECT_FALSE (app->modified);
    EXPECT_FALSE (app->getProjectState().dirty);
    EXPECT_EQ (app->currentFile, file.getFullPathName());
    EXPECT_EQ (app->getProjectState().getFile().getPath(), file.getFullPathName());
    EXPECT_EQ (app->getRecentFiles()[0], file.getFullPathName());

    const auto stored = readFileTree (file);
    const auto storedMixer = stored.getChildWithName (IDs::MIXER);
    // Compares the index as text, which is how attributes come out of XML. With no match it
    // returns an invalid tree, whose properties read as empty and so fail the checks below.
    auto storedTrack = [&storedMixer] (int index)
    {
        for (const auto& t : storedMixer)
            if (t.getProperty (IDs::index).toString() == juce::String (index))
                return t;
        return juce::ValueTree();
    };

    EXPECT_EQ (stored.getChildWithName (IDs::GENERATION).getProperty (IDs::midiPath).toString(), "gen/result.mid");
    // Only the part after the prefix becomes relative. "Grand Piano" on the next track is a name
    // and not a path, so it is stored unchanged.
    EXPECT_EQ (storedTrack (0).getProperty (IDs::instrumentId).toString(), "sf2:instruments/piano.sf2");
    EXPECT_EQ (storedTrack (1).getProperty (IDs::instrumentId).toString(), "sf2:Grand Piano");
    EXPECT_EQ (storedTrack (2).getProperty (IDs::path).toString(), sharedSample.getFullPathName())
        << "a file outside the project's folder is stored where it is";
    EXPECT_EQ (storedTrack (4).getChildWithName (IDs::AUDIO_CLIPS).getChild (0).getProperty (IDs::path).toString(),
               "audio/take 1.wav");
    EXPECT_EQ (stored.getChildWithName (IDs::INSTRUMENTS).getChild (0).getProperty (IDs::path).toString(),
               "instruments/piano.sf2");

    // A second AppState, so nothing found after the load can be left over from the one that saved.
    auto reopened = makeState();
    LoadListener listener;
    PathWatcher loadWatcher;
    reopened->addListener (&listener);
    reopened->getProjectState().addListener (&loadWatcher);
    ASSERT_TRUE (reopened->loadProject (file));
    // Comparing the whole list checks that each message came once and that projectLoaded came
    // before stateChanged.
    EXPECT_EQ (listener.events, juce::StringArray ("loaded song.hxv", "state"));
    // No path property may change on the live tree during the load. The paths have to be absolute
    // before the new content goes in, or listeners would see the relative form first.
    EXPECT_TRUE (loadWatcher.seen.isEmpty()) << loadWatcher.seen.joinIntoString (", ").toStdString();
    reopened->removeListener (&listener);
    reopened->getProjectState().removeListener (&loadWatcher);

    // Compared as XML text, because numbers set in the first project may be text in the reopened
    // one.
    EXPECT_EQ (reopened->getProjectState().tree.toXmlString(), app->getProjectState().tree.toXmlString());
    EXPECT_EQ (reopened->getPrompt(), "night drive");
    EXPECT_EQ (reopened->getBpm(), 104);
    EXPECT_EQ (reopened->getKey(), "E minor");
    EXPECT_EQ (reopened->getGenre(), "synthwave");
    EXPECT_EQ (reopened->getMidiPath(), midiFile.getFullPathName());
    EXPECT_EQ (reopened->currentFile, file.getFullPathName());
    EXPECT_FALSE (reopened->modified);
    EXPECT_FALSE (reopened->getProjectState().dirty);
    EXPECT_FALSE (reopened->getProjectState().undoManager.canUndo());
    EXPECT_TRUE (reopened->renderedContent); // the generated MIDI file exists
    // The tempo of the rendered content is taken from the opened project, here the 104 set in
    // fillProject().
    EXPECT_EQ (reopened->renderedBpm, 104);
}

TEST_F (AppStateProjectTest, SaveAsElsewhereKeepsThePathsOfFilesLeftBehindAbsolute)
{
    auto app = makeState();
    fillProject (*app);
    ASSERT_TRUE (app->saveProject (songFolder.getChildFile ("song.hxv")));

    // The backup folder is not above songs/first, so none of the song's files can be stored
    // relative to this copy.
    const auto copy = temp.getChildFile ("backup/copy.hxv");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (app->saveProject (copy));

    const auto stored = readFileTree (copy);
    EXPECT_EQ (stored.getChildWithName (IDs::INSTRUMENTS).getChild (0).getProperty (IDs::path).toString(),
               pianoFile.getFullPathName());
    EXPECT_EQ (app->currentFile, copy.getFullPathName());

    auto reopened = makeState();
    // Opening from the other folder must still lead to the piano in the old one, both in the
    // instrument entry and behind the track's "sf2:" prefix.
    ASSERT_TRUE (reopened->loadProject (copy));
    EXPECT_EQ (reopened->getProjectState().getInstruments().getInstrumentsNode().getChild (0).getProperty (IDs::path).toString(),
               pianoFile.getFullPathName());
    EXPECT_EQ (
        reopened->getProjectState().getTracks().getTrack (0).getProperty (IDs::instrumentId).toString(),
        "sf2:" + pianoFile.getFullPathName());
}

TEST_F (AppStateProjectTest, SavingWritesTheGenerationDataOutsideTheUndoList)
{
    auto app = makeState();
    auto& project = app->getProjectState();
    // Emptying the node gives the save something to write. In the round-trip test the data was
    // already current, so a stray undo step could not show there.
    project.tree.getChildWithName (IDs::GENERATION).removeAllProperties (nullptr);
    project.undoManager.clearUndoHistory();
    // Added after the history was cleared, so this is the only step on the undo list when the save
    // starts.
    project.getTracks().addMidiTrack ("Edited", {}, true);

    ASSERT_TRUE (app->saveProject (songFolder.getChildFile ("song.hxv")));
    // The description belongs to the step that the next undo would take back, so a step added by
    // the save would show up here.
    EXPECT_EQ (project.undoManager.getUndoDescription(), "Add MIDI Track") << "the save added a step of its own";
    // No tempo was set in this test, so the save writes the default of a fresh AppState, 90.
    EXPECT_EQ ((int) project.tree.getChildWithName (IDs::GENERATION).getProperty (IDs::bpm), 90);
    EXPECT_FALSE (project.dirty);
}

TEST_F (AppStateProjectTest, OpeningReadsTheTempoWithinLimits)
{
    // A tempo of 39 is too low and gives the default 90, not the nearest allowed value. 240 is
    // still accepted, and text is read as a number. The void entry builds a file without a
    // GENERATION node.
    const std::tuple<const char*, juce::var, int> cases[] = {
        { "no generation node", juce::var(), 90 },
        { "bpm 39", 39, 90 },
        { "bpm 240", 240, 240 },
        { "bpm as text", "128", 128 },
    };

    for (auto& [label, bpm, expected] : cases)
    {
        SCOPED_TRACE (label);
        juce::ValueTree root (IDs::PROJECT);
        if (! bpm.isVoid())
        {
            juce::ValueTree generation (IDs::GENERATION);
            generation.setProperty (IDs::bpm, bpm, nullptr);
            root.appendChild (generation, nullptr);
        }
        const auto file = temp.getChildFile ("tempo.hxv");
        ASSERT_TRUE (root.createXml()->writeTo (file));

        auto app = makeState();
        // Sets values that differ from all expected ones, so the load must replace them and cannot
        // pass by leaving the old state alone.
        app->setBpm (150);
        app->setPrompt ("old");
        ASSERT_TRUE (app->loadProject (file));
        EXPECT_EQ (app->getBpm(), expected);
        EXPECT_TRUE (app->getPrompt().isEmpty());
        // The file names no generated MIDI, so nothing counts as rendered and its tempo is 0.
        EXPECT_FALSE (app->renderedContent);
        EXPECT_EQ (app->renderedBpm, 0);
    }
}

TEST_F (AppStateProjectTest, FailedOpenLeavesEverythingAsItWas)
{
    juce::ValueTree lowerCase ("project");
    // Each entry fails for its own reason: a sound tree with the wrong root type, as types are
    // case-sensitive; XML that ends with open elements; JSON with an array at the top; and text
    // that is neither.
    const std::pair<const char*, juce::String> files[] = {
        { "lower-case root", lowerCase.toXmlString() },
        { "damaged XML", "<?xml version=\"1.0\"?>\n<PROJECT version=\"1.1.0\"><MIXER>" },
        { "JSON that is no object", "[1, 2]" },
        { "text", "hello" },
    };

    auto app = makeState();
    fillProject (*app);
    const auto original = songFolder.getChildFile ("song.hxv");
    ASSERT_TRUE (app->saveProject (original));
    // An edit after the save raises both flags, so the loop can show that a failed open keeps the
    // edit and still reports it as unsaved.
    app->setPrompt ("unsaved edit");
    const auto before = app->getProjectState().tree.createCopy();
    const auto recentBefore = app->getRecentFiles();

    for (auto& [label, content] : files)
    {
        SCOPED_TRACE (label);
        const auto bad = temp.getChildFile ("bad.hxv");
        ASSERT_TRUE (bad.replaceWithText (content));

        EXPECT_FALSE (app->loadProject (bad));
        EXPECT_TRUE (app->getProjectState().tree.isEquivalentTo (before));
        EXPECT_EQ (app->getPrompt(), "unsaved edit");
        EXPECT_TRUE (app->modified);
        EXPECT_TRUE (app->getProjectState().dirty);
        EXPECT_EQ (app->currentFile, original.getFullPathName());
        EXPECT_EQ (app->getProjectState().getFile().getPath(), original.getFullPathName());
        EXPECT_EQ (app->getRecentFiles(), recentBefore);
    }

    // An empty File, a missing file and a folder must be refused as well, with the current file
    // unchanged.
    EXPECT_FALSE (app->loadProject (juce::File()));
    EXPECT_FALSE (app->loadProject (temp.getChildFile ("missing.hxv")));
    EXPECT_FALSE (app->loadProject (temp.getFolder()));
    EXPECT_EQ (app->currentFile, original.getFullPathName());
}

TEST_F (AppStateProjectTest, LegacyJsonProjectOpensAsTheDefaultProjectWithItsGenerationData)
{
    const auto file = songFolder.getChildFile ("old.json");
    // The fraction of 132.6 is cut off, giving 132 and not 133. The relative midiPath is resolved
    // against the folder of the JSON file, songs/first.
    ASSERT_TRUE (file.replaceWithText (
        R"({"prompt": "jazz trio", "bpm": 132.6, "key": "Bb", "genre": "jazz", "midiPath": "gen/result.mid", "other": 1})"));

    auto app = makeState();
    // Leaves a fifth track and an undo step behind. The open must drop both, so the checks below
    // expect four tracks and nothing to undo.
    app->getProjectState().getTracks().addMidiTrack ("Extra", {}, true);
    ASSERT_TRUE (app->loadProject (file));

    auto& project = app->getProjectState();
    EXPECT_EQ (project.getMixerNode().getNumChildren(), 4);
    EXPECT_TRUE ((bool) project.tree.getProperty (IDs::legacyTrackChannelsFixed));
    const auto generation = project.tree.getChildWithName (IDs::GENERATION);
    EXPECT_EQ (generation.getProperty (IDs::prompt).toString(), "jazz trio");
    EXPECT_EQ ((int) generation.getProperty (IDs::bpm), 132);
    EXPECT_EQ (app->getMidiPath(), midiFile.getFullPathName());
    EXPECT_FALSE (generation.hasProperty (IDs::midiPath)); // kept in the application state only
    // The two flags differ on purpose in this case: the tree counts as changed, while the
    // application does not report the project as modified.
    EXPECT_TRUE (project.dirty);
    EXPECT_FALSE (app->modified);
    EXPECT_FALSE (project.undoManager.canUndo()) << "the open left a step to undo";
    EXPECT_EQ (app->currentFile, file.getFullPathName());
    EXPECT_TRUE (app->renderedContent);

    // A tempo below the limit gives 90 here as it does for XML projects, and the 132 of the
    // previous open must not remain.
    ASSERT_TRUE (file.replaceWithText (R"({"bpm": 20})"));
    ASSERT_TRUE (app->loadProject (file));
    EXPECT_EQ (app->getBpm(), 90);
}

TEST_F (AppStateProjectTest, MidiExportKeepsTheProjectAndItsUnsavedFlags)
{
    auto app = makeState();
    fillProject (*app);
    const auto project = songFolder.getChildFile ("song.hxv");
    ASSERT_TRUE (app->saveProject (project));
    // Raises both flags again after the save, which is the state each export has to preserve.
    app->setKey ("A minor");

    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, 64, nullptr);
    note.setProperty (IDs::s, 1.0, nullptr);
    note.setProperty (IDs::l, 0.5, nullptr);
    note.setProperty (IDs::v, 99, nullptr);
    note.setProperty (IDs::c, 1, nullptr);
    app->getProjectState().tree.getChildWithName (IDs::NOTES).appendChild (note, nullptr);

    // The extension selects the MIDI export, in either spelling and without regard to case.
    for (auto* name : { "export.mid", "EXPORT.MID", "export.midi" })
    {
        SCOPED_TRACE (name);
        const auto target = songFolder.getChildFile (name);
        // Old text at the target shows that an export replaces an existing file, since it would
        // not parse as MIDI.
        ASSERT_TRUE (target.replaceWithText ("an older export"));
        EXPECT_TRUE (app->saveProject (target));

        juce::FileInputStream in (target);
        juce::MidiFile written;
        ASSERT_TRUE (written.readFrom (in));
        EXPECT_EQ (written.getTimeFormat(), 960);
        ASSERT_EQ (written.getNumTracks(), 1);
        int noteOns = 0;
        // A note-on with pitch 64 at tick 960 adds 1 and any other adds 100. A total of 1
        // therefore means exactly one note, the right one, while a stray note gives 100 or more.
        for (const auto* holder : *written.getTrack (0))
            if (holder->message.isNoteOn())
                noteOns += holder->message.getNoteNumber() == 64 && holder->message.getTimeStamp() == 960.0 ? 1 : 100;
        EXPECT_EQ (noteOns, 1);

        // The MIDI file holds only part of the project, so the unsaved changes stay unsaved.
        EXPECT_TRUE (app->modified);
        EXPECT_TRUE (app->getProjectState().dirty);
        EXPECT_EQ (app->currentFile, project.getFullPathName());
        EXPECT_EQ (app->getProjectState().getFile().getPath(), project.getFullPathName());
        // An export does go to the top of the recent list, although the project stays the current
        // file.
        EXPECT_EQ (app->getRecentFiles()[0], target.getFullPathName());
    }
}

TEST_F (AppStateProjectTest, MidiFilesAreWrittenThroughATemporaryFile)
{
    juce::MidiMessageSequence sequence;
    // juce::MidiMessage counts channels from 1, unlike the midiChannel property, which counts from
    // 0.
    sequence.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    sequence.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (sequence);

    const auto target = temp.getChildFile ("out.mid");
    ASSERT_TRUE (target.replaceWithText ("previous export"));
    ASSERT_TRUE (AppState::writeMidiFile (midi, target));

    juce::FileInputStream in (target);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    EXPECT_EQ (readBack.getNumTracks(), 1);
    EXPECT_EQ (readBack.getTimeFormat(), 960);

    const auto blocked = temp.getChildFile ("blocked.mid"); // a folder where the file would go
    // The file inside keeps the folder from being empty, and its survival below shows that the
    // refused write did not clear the folder out of the way.
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").create());
    EXPECT_FALSE (AppState::writeMidiFile (midi, blocked));
    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (AppStateProjectTest, FailedSaveKeepsTheFlagsAndTheLiveTree)
{
    auto app = makeState();
    fillProject (*app);
    const auto liveBefore = app->getProjectState().tree.createCopy();

    const auto blocked = songFolder.getChildFile ("blocked.hxv");
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").create());
    EXPECT_FALSE (app->saveProject (blocked));

    EXPECT_TRUE (app->modified);
    EXPECT_TRUE (app->getProjectState().dirty);
    // No save has succeeded yet, so there is no current file and no recent one. For the same
    // reason saveToCurrentFile() below has no target and returns false.
    EXPECT_TRUE (app->currentFile.isEmpty());
    EXPECT_TRUE (app->getRecentFiles().isEmpty());
    EXPECT_TRUE (app->getProjectState().tree.isEquivalentTo (liveBefore));
    EXPECT_FALSE (app->saveToCurrentFile());
}

TEST_F (AppStateProjectTest, AFailedSaveOrExportKeepsTheEarlierFileByteForByte)
{
    auto app = makeState();
    fillProject (*app);
    const auto project = songFolder.getChildFile ("song.hxv");
    const auto midi = songFolder.getChildFile ("song.mid");
    ASSERT_TRUE (app->saveProject (project));
    // The export leaves song.hxv as the current file, so both targets in the loop are checked
    // against that same path.
    ASSERT_TRUE (app->saveProject (midi));
    app->setKey ("A minor");
    const auto liveBefore = app->getProjectState().tree.createCopy();

    // A plain file stands where the parent of the replacement folder should be, so no folder can
    // be made below it, whatever rights the user has.
    const auto blocker = temp.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    for (const auto& target : { project, midi })
    {
        SCOPED_TRACE (target.getFileName());
        // Taken before the failed attempt, so the comparison afterwards covers the whole content
        // and not just the file's existence.
        juce::MemoryBlock earlier;
        ASSERT_TRUE (target.loadFileAsData (earlier));
        const auto recentBefore = app->getRecentFiles();
        {
            // The new file cannot be written, as on a full disk, also when the tests run as root.
            util::ScopedReplacementFolder redirect (blocker.getChildFile ("tmp"));
            EXPECT_FALSE (app->saveProject (target));
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_TRUE (after == earlier);
        EXPECT_TRUE (app->modified);
        EXPECT_TRUE (app->getProjectState().dirty);
        EXPECT_EQ (app->currentFile, project.getFullPathName());
        EXPECT_EQ (app->getRecentFiles(), recentBefore);
    }

    // Expects only song.hxv and song.mid. The audio, instruments and gen folders are not counted,
    // so a temporary file left behind would make 3.
    EXPECT_EQ (songFolder.getNumberOfChildFiles (juce::File::findFiles), 2) << "no leftover beside the files";
    // The redirect ended with its scope, so the same save now succeeds and clears the flag.
    EXPECT_TRUE (app->saveProject (project));
    EXPECT_FALSE (app->modified);
}

TEST_F (AppStateProjectTest, UnmarkedOldProjectIsMigratedOnceThroughTheApplication)
{
    // The root has no legacyTrackChannelsFixed property, which is how a project from before the
    // migration is recognised. Its tracks carry only an index.
    juce::ValueTree root (IDs::PROJECT);
    juce::ValueTree mixer (IDs::MIXER);
    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        mixer.appendChild (track, nullptr);
    }
    root.appendChild (mixer, nullptr);
    juce::ValueTree notes (IDs::NOTES);
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::c, 2, nullptr);
    notes.appendChild (note, nullptr);
    root.appendChild (notes, nullptr);

    const auto file = songFolder.getChildFile ("old.hxv");
    ASSERT_TRUE (root.createXml()->writeTo (file));

    auto app = makeState();
    ASSERT_TRUE (app->loadProject (file));
    // Looks the note up again on each call, because a node kept from before a load could belong to
    // content that has since been replaced.
    auto firstNote = [&app] { return app->getProjectState().tree.getChildWithName (IDs::NOTES).getChild (0); };
    // The first load turns the stored 2 into 1.
    EXPECT_EQ ((int) firstNote().getProperty (IDs::c), 1);

    // Writes the migrated project over the old file. The second load must then leave the 1 alone;
    // migrating again would shift a value that is already right.
    ASSERT_TRUE (app->saveToCurrentFile());
    ASSERT_TRUE (app->loadProject (file));
    EXPECT_EQ ((int) firstNote().getProperty (IDs::c), 1);
}
} // namespace
