/*
 * Checks how the piano roll mirrors a project's NOTES node into a cache of notes in seconds, and
 * how its track palette, selector, selection and MIDI import follow from that. Most tests change
 * the project tree, call flushPendingRebuild so that the waiting rebuild happens at once, and then
 * read the roll's state. The MIDI file tests build their own roll, at first without a project,
 * where notes come straight from the file and have no tree node. The last test replaces very large
 * songs while they are still being read.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"

#include "project/ProjectTree.h"

#include <cmath>
#include <limits>

namespace IDs = Project::IDs;
using rolltest::RollTest;

TEST_F (RollTest, TheCacheHoldsEveryNoteInSecondsInTreeOrder)
{
    // Start and length are given in beats. At the 120 BPM the roll starts with, a beat lasts 0.5
    // s, so beat 2.0 with length 0.5 runs from 1.0 s to 1.25 s.
    addNote (64, 2.0, 0.5, 1, 90);
    addNote (60, 1.0, 1.0, 0, 100);
    notesNode().appendChild (juce::ValueTree ("NOT_A_NOTE"), nullptr);
    juce::ValueTree bare (IDs::NOTE); // every key missing reads as 0
    notesNode().appendChild (bare, nullptr);
    roll.flushPendingRebuild();

    const auto& cache = roll.getNotes();
    // Four children went in and three come out: the NOT_A_NOTE child is skipped, while the bare
    // NOTE still counts. Tree order holds too, as the note at beat 2 stays ahead of the one at
    // beat 1.
    ASSERT_EQ (cache.size(), 3u);
    EXPECT_EQ (cache[0].note, 64);
    EXPECT_EQ (cache[0].velocity, 90);
    EXPECT_DOUBLE_EQ (cache[0].startSeconds, 1.0);
    EXPECT_DOUBLE_EQ (cache[0].endSeconds, 1.25);
    EXPECT_EQ (cache[0].channel, 1);
    EXPECT_EQ (cache[0].track, 1);
    EXPECT_EQ (cache[0].node, notesNode().getChild (0));
    EXPECT_EQ (cache[1].note, 60);
    EXPECT_EQ (cache[2].note, 0);
    EXPECT_EQ (cache[2].endSeconds, 0.0);

    // A tempo change lays the notes out again; 20 BPM is stored as 30.
    roll.setBpm (60);
    // Beat 2.0 at 60 BPM is 2.0 s; at the stored 30 BPM below it becomes 4.0 s.
    EXPECT_DOUBLE_EQ (roll.getNotes()[0].startSeconds, 2.0);
    roll.setBpm (20);
    EXPECT_EQ (roll.getBpm(), 30);
    EXPECT_DOUBLE_EQ (roll.getNotes()[0].startSeconds, 4.0);
    // The upper end is limited as well, so 400 is stored as 300.
    roll.setBpm (400);
    EXPECT_EQ (roll.getBpm(), 300);
}

TEST_F (RollTest, AProjectWithoutNotesNodeStartsEmptyAndFillsWhenOneArrives)
{
    // With the node gone the roll has nothing to read, and must still notice a NOTES node appended
    // to the project later without another reloadFromProject.
    project.getTree().removeChild (notesNode(), nullptr);
    roll.reloadFromProject();
    EXPECT_TRUE (roll.getNotes().empty());

    juce::ValueTree notes (IDs::NOTES);
    notes.appendChild (Project::makeNoteNode (67, 0.0, 1.0, 80, 0), nullptr);
    project.getTree().appendChild (notes, nullptr);
    roll.flushPendingRebuild();
    ASSERT_EQ (roll.getNotes().size(), 1u);
    EXPECT_EQ (roll.getNotes()[0].note, 67);
}

TEST_F (RollTest, EmbeddedRollCachesItsTrackYetSizesThePaletteForAll)
{
    addNote (60, 0.0, 1.0, 2);
    addNote (62, 1.0, 1.0, 5);
    roll.setEmbedded();
    roll.setActiveTrack (2);

    ASSERT_EQ (roll.getNotes().size(), 1u);
    EXPECT_EQ (roll.getNotes()[0].track, 2);
    // The highest track in the project is 5, so the palette needs entries 0 to 5, although the
    // note on track 5 is not in the cache.
    EXPECT_EQ (roll.getTrackPaletteSize(), 6);
}

TEST_F (RollTest, HugeTrackNumbersNeverSizeTheTables)
{
    // The largest int is the hard case: a table sized as highest track plus one would overflow.
    // The TRACK node below uses huge - 1, where the sum still fits but would ask for a table of
    // about two billion entries.
    const int huge = std::numeric_limits<int>::max();
    addNote (60, 0.0, 1.0, huge);
    addNote (61, 0.0, 1.0, -7);
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::index, huge - 1, nullptr);
    project.getMixerNode().appendChild (track, nullptr);
    roll.flushPendingRebuild();

    // The default project's four tracks; the odd notes still show, in the colour outside the table.
    EXPECT_EQ (roll.getTrackPaletteSize(), 4);
    // Four tracks and one further entry; the huge index adds none.
    EXPECT_EQ (roll.getTrackSelector().getNumItems(), 5);
    ASSERT_EQ (roll.getNotes().size(), 2u);
    EXPECT_EQ (roll.getTrackColour (huge).getARGB(), 0xff007accu);
    EXPECT_TRUE (roll.isTrackVisible (huge));
    EXPECT_EQ (roll.getTrackColour (-7).getARGB(), 0xff007accu);

    // An explicit request for a huge palette is limited too, to 1024 entries at most.
    roll.resetTrackPalette (huge);
    EXPECT_LE (roll.getTrackPaletteSize(), 1024);
}

TEST_F (RollTest, NonFiniteTimesInTheProjectReadAsZero)
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, 60, nullptr);
    // An infinite start or a NaN length let into the cache would spread into the timeline length
    // and from there into the zoom that fitToContent works out.
    note.setProperty (IDs::s, std::numeric_limits<double>::infinity(), nullptr);
    note.setProperty (IDs::l, std::numeric_limits<double>::quiet_NaN(), nullptr);
    notesNode().appendChild (note, nullptr);
    roll.flushPendingRebuild();

    ASSERT_EQ (roll.getNotes().size(), 1u);
    EXPECT_EQ (roll.getNotes()[0].startSeconds, 0.0);
    EXPECT_EQ (roll.getNotes()[0].endSeconds, 0.0);
    EXPECT_DOUBLE_EQ (roll.getTimelineSeconds(), 32.0);
    roll.fitToContent();
    EXPECT_TRUE (std::isfinite (roll.getHorizontalZoom()));
}

TEST_F (RollTest, PaletteCyclesEightColoursAndKeepsItsSize)
{
    roll.initialiseTracks (10);
    ASSERT_EQ (roll.getTrackPaletteSize(), 10);
    // Track 8 is back at the first colour and track 9 at the second, since 8 % 8 is 0 and 9 % 8 is
    // 1.
    const juce::uint32 expected[] = { 0xffe91e63, 0xff2196f3, 0xff4caf50, 0xffff9800, 0xff9c27b0,
                                      0xff00bcd4, 0xffffeb3b, 0xfff44336, 0xffe91e63, 0xff2196f3 };

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (roll.getTrackColour (i).getARGB(), expected[i]) << i;

    // Ten tracks have indexes 0 to 9, so 10 is outside the table and gets the fallback colour.
    EXPECT_EQ (roll.getTrackColour (10).getARGB(), 0xff007accu);
    roll.resetTrackPalette (10);
    EXPECT_EQ (roll.getTrackColour (9).getARGB(), 0xff2196f3u);
}

TEST_F (RollTest, LookingUpASlotNeverAddsATrack)
{
    project.getTracks().getTrack (1).setProperty (IDs::midiChannel, 9, nullptr);
    project.setDirty (false);
    project.getUndoManager().clearUndoHistory();
    const int tracksBefore = project.getMixerNode().getNumChildren();

    // The slot is the track's midiChannel if it has one, else the track number itself, as for the
    // missing track 12 and for track 2 once its property is removed.
    EXPECT_EQ (roll.slotForTrack (1), 9);
    EXPECT_EQ (roll.slotForTrack (12), 12); // no such track
    EXPECT_EQ (roll.slotForTrack (-1), -1);
    project.getTracks().getTrack (2).removeProperty (IDs::midiChannel, nullptr);
    EXPECT_EQ (roll.slotForTrack (2), 2);

    // A press on a note of a track that has no TRACK node auditions it without touching the project.
    project.setDirty (false);
    addNote (60, 1.0, 1.0, 12);
    project.setDirty (false);
    // Adding the note may itself leave something to undo, so the history is cleared after it;
    // canUndo below then speaks for the click and the paint alone.
    project.getUndoManager().clearUndoHistory();
    roll.setActiveTrack (12);
    // Beat 1.5 is the middle of the note, which spans beats 1 to 2.
    click ({ xForBeat (1.5), yForKey (60) });
    juce::Image image (juce::Image::ARGB, 1100, 600, true);
    juce::Graphics g (image);
    roll.paint (g);

    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracksBefore);
    EXPECT_FALSE (project.getUndoManager().canUndo());
}

TEST_F (RollTest, SelectionDropsNotesThatLeaveTheProject)
{
    auto kept = addNote (60, 1.0, 1.0);
    auto removed = addNote (62, 2.0, 1.0);
    // Starts on an empty spot, so the drag spans a selection frame and does not move a note. Beats
    // 0.5 to 3.5 and keys 64 to 58 enclose both notes.
    drag ({ xForBeat (0.5), yForKey (64) }, { xForBeat (3.5), yForKey (58) });
    ASSERT_EQ (roll.getSelection().size(), 2);

    notesNode().removeChild (removed, nullptr); // another editor
    roll.flushPendingRebuild();
    ASSERT_EQ (roll.getSelection().size(), 1);
    EXPECT_EQ (roll.getSelection()[0], kept);

    // Setting the same track keeps the selection; another track clears it.
    roll.setActiveTrack (0);
    EXPECT_EQ (roll.getSelection().size(), 1);
    roll.setActiveTrack (1);
    EXPECT_TRUE (roll.getSelection().isEmpty());
}

TEST_F (RollTest, ATrackNameChangeRebuildsOnlyTheSelector)
{
    addNote (60, 1.0, 1.0);
    // The hovered note serves as a probe: a rebuild of the notes clears it, so it tells whether
    // the changes below caused one.
    roll.mouseMove (event ({ xForBeat (1.5), yForKey (60) }, {}));
    ASSERT_NE (roll.getHoveredNote(), nullptr);

    project.getTracks().getTrack (0).setProperty (IDs::name, "Keys", nullptr);
    roll.flushPendingRebuild();
    EXPECT_EQ (roll.getTrackSelector().getItemText (0), "1. Keys");
    EXPECT_NE (roll.getHoveredNote(), nullptr); // a rebuild would have cleared it

    auto node = roll.getNotes()[0].node;
    node.setProperty (IDs::v, 30, nullptr);
    roll.flushPendingRebuild();
    EXPECT_EQ (roll.getHoveredNote(), nullptr);
    EXPECT_EQ (roll.getNotes()[0].velocity, 30);
}

TEST_F (RollTest, PickingATrackInTheSelectorTellsTheListeners)
{
    // Selector ids are the track number plus 2: id 1 stands for -1, no single track, and id 4 for
    // track 2.
    roll.getTrackSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (roll.getActiveTrack(), -1);
    roll.getTrackSelector().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (roll.getActiveTrack(), 2);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "track -1|track 2");

    // Set from outside, the selector follows without a notification.
    roll.setActiveTrack (3);
    EXPECT_EQ (roll.getTrackSelector().getSelectedId(), 5);
    EXPECT_EQ (recorder.calls.size(), 2);

    // A second add of the same listener is ignored.
    roll.addListener (&recorder);
    roll.getTrackSelector().setSelectedId (2, juce::sendNotificationSync);
    // One pick adds one call, 2 to 3; a listener registered twice would have made it 4.
    EXPECT_EQ (recorder.calls.size(), 3);
}

TEST (PianoRollMidiFile, OverlappingSamePitchNotesPairFirstInFirstOut)
{
    juce::MidiMessageSequence drums, lead;
    drums.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0.0);
    lead.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 0.0);
    lead.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 50), 480.0);
    lead.addEvent (juce::MidiMessage::noteOff (2, 60), 960.0);
    lead.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0), 1440.0); // velocity 0 ends the second
    lead.addEvent (juce::MidiMessage::noteOff (1, 72), 1500.0);                   // nothing open: ignored
    lead.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 70), 1600.0);  // never closed: dropped
    drums.addEvent (juce::MidiMessage::noteOff (10, 36), 240.0);
    juce::MidiFile file;
    // With 480 ticks per quarter note and no tempo event in the file, 120 BPM applies and 480
    // ticks last 0.5 s. The drum note-off at 240 is thus 0.25 s, and the lead note-offs at 960 and
    // 1440 are 1.0 s and 1.5 s.
    file.setTicksPerQuarterNote (480);
    file.addTrack (drums);
    file.addTrack (lead);

    hxv::AudioEngine engine;
    PianoRollComponent roll (engine);
    roll.setSize (1100, 600);
    roll.loadNotesFromMidiFile (file);

    const auto& notes = roll.getNotes();
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].track, 0);
    EXPECT_EQ (notes[0].channel, 10);
    EXPECT_DOUBLE_EQ (notes[0].endSeconds, 0.25);

    // The first note-off ends the earlier note, whatever the channel.
    EXPECT_EQ (notes[1].velocity, 90);
    EXPECT_DOUBLE_EQ (notes[1].startSeconds, 0.0);
    EXPECT_DOUBLE_EQ (notes[1].endSeconds, 1.0);
    EXPECT_EQ (notes[1].channel, 2);
    EXPECT_EQ (notes[2].velocity, 50);
    EXPECT_DOUBLE_EQ (notes[2].startSeconds, 0.5);
    EXPECT_DOUBLE_EQ (notes[2].endSeconds, 1.5);
    EXPECT_EQ (notes[2].channel, 3);
    EXPECT_EQ (notes[2].track, 1);
    // Without a project there is no tree behind the notes, so their node is invalid.
    EXPECT_FALSE (notes[2].node.isValid());
    EXPECT_EQ (roll.getTrackPaletteSize(), 2);
}

TEST (PianoRollMidiFile, WithAProjectAFileIsImportedAndABadOneChangesNothing)
{
    testsupport::TempFolder temp;
    const auto bad = temp.getChildFile ("broken.mid");
    // The text begins with the MThd mark of a real MIDI file, so a check of those four letters
    // alone would not reject it.
    ASSERT_TRUE (bad.replaceWithText ("MThd not really"));

    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 0.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 62), 960.0);
    const auto good = temp.getChildFile ("song.mid");
    ASSERT_TRUE (testsupport::writeMidiFile (good, { &seq }));

    hxv::AudioEngine engine;
    PianoRollComponent roll (engine);
    roll.setSize (1100, 600);

    EXPECT_FALSE (roll.loadMidiFile (bad));
    EXPECT_TRUE (roll.getNotes().empty());
    EXPECT_TRUE (roll.loadMidiFile (good));
    ASSERT_EQ (roll.getNotes().size(), 1u);

    Project::ProjectState project;
    roll.setProjectState (&project);
    EXPECT_FALSE (roll.loadMidiFile (bad));
    // The failed load must leave no partial import in the tree.
    EXPECT_EQ (project.getTree().getChildWithName (IDs::NOTES).getNumChildren(), 0);
    EXPECT_TRUE (roll.loadMidiFile (good));
    roll.flushPendingRebuild();
    ASSERT_EQ (roll.getNotes().size(), 1u);
    EXPECT_EQ (roll.getNotes()[0].note, 62);
    EXPECT_TRUE (roll.getNotes()[0].node.isValid());
    EXPECT_EQ (roll.getLoadedMidiFile(), good);

    // Shown again unedited, as the main window does after it imported a generation, the file is not
    // imported twice, so track settings made meanwhile stay; once a note changed, it is imported afresh.
    project.getTracks().getTrack (0).setProperty (IDs::volume, 0.25, nullptr);
    EXPECT_TRUE (roll.loadMidiFile (good));
    EXPECT_EQ ((double) project.getTracks().getTrack (0)[IDs::volume], 0.25);
    auto node = project.getTree().getChildWithName (IDs::NOTES).getChild (0);
    node.setProperty (IDs::n, 70, nullptr);
    EXPECT_TRUE (roll.loadMidiFile (good));
    roll.flushPendingRebuild();
    EXPECT_EQ (roll.getNotes()[0].note, 62);
    EXPECT_NE ((double) project.getTracks().getTrack (0)[IDs::volume], 0.25);
    // The project is declared after the roll and so is destroyed first; the roll has to let go of
    // it before that.
    roll.setProjectState (nullptr);
}

// A song too big for one message is read a slice per message; a song that replaces it meanwhile is
// the one that lands, never a mix of both, and leaving the project drops the read.
TEST_F (RollTest, ABigSongIsReadOverSeveralMessagesAndTheNewestSongLands)
{
    // Makes count notes a quarter beat apart, with keys cycling through twelve from firstKey and
    // tracks taken in turn, so the expected key and track of a note follow from its index.
    const auto song = [] (int count, int firstKey, int tracks)
    {
        juce::ValueTree notes (IDs::NOTES);

        for (int i = 0; i < count; ++i)
            notes.appendChild (Project::makeNoteNode (firstKey + i % 12, i * 0.25, 0.2, 90, i % tracks), nullptr);

        return notes;
    };
    // Swaps the NOTES node for another at the same position. A ValueTree is a shared handle, so
    // the songs stay usable here, and a song that was swapped out has no parent and can be
    // installed again.
    const auto install = [this] (juce::ValueTree notes)
    {
        auto& tree = project.getTree();
        const int position = tree.indexOf (notesNode());
        tree.removeChild (position, nullptr);
        tree.addChild (notes, position, nullptr);
    };

    // Keys 40 to 51 against 70 to 81, and different counts, make a leftover of the first song show
    // up in the checks below.
    const auto first = song (100000, 40, 3), second = song (90000, 70, 5);
    install (first);
    roll.reloadFromProject();
    EXPECT_TRUE (roll.isReadingNotes());
    EXPECT_TRUE (roll.getNotes().empty()); // nothing of it in the step that took it

    // Posted after the roll's first slice, so the second song arrives with the first half read.
    bool secondIn = false;
    juce::MessageManager::callAsync ([&] { install (second); secondIn = true; });
    // Both conditions are needed: without secondIn the wait could end with the first song, before
    // the second was installed.
    ASSERT_TRUE (testsupport::runUntil ([&] { return secondIn && ! roll.isReadingNotes(); }));
    roll.flushPendingRebuild();

    const auto& cache = roll.getNotes();
    ASSERT_EQ (cache.size(), (size_t) second.getNumChildren());

    for (size_t i = 0; i < cache.size(); ++i)
    {
        // Comparing two ValueTrees tests whether they are the same node, not whether their
        // contents match.
        ASSERT_EQ (cache[i].node, second.getChild ((int) i)) << i;
        ASSERT_EQ (cache[i].note, 70 + (int) i % 12) << i;
        ASSERT_EQ (cache[i].track, (int) i % 5) << i;
    }

    // The last of the 90000 notes starts at beat 89999 * 0.25 = 22499.75, which is 11249.875 s at
    // 0.5 s per beat.
    EXPECT_DOUBLE_EQ (cache.back().startSeconds, (second.getNumChildren() - 1) * 0.25 * 0.5);

    install (first);
    roll.reloadFromProject();
    ASSERT_TRUE (roll.isReadingNotes());
    // Leaves the project in the middle of a read, which has to end the read and leave the cache
    // empty.
    roll.setProjectState (nullptr);
    EXPECT_FALSE (roll.isReadingNotes());
    EXPECT_TRUE (roll.getNotes().empty());
}
