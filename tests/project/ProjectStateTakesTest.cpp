/*
 * Checks the take sets of a project: loading them with repairs, rating and switching takes,
 * listing them as JSON, matching file names to tracks and replacing a track's notes from a MIDI
 * file. Most tests put sets straight into the take map and then compare the map's answers with the
 * track properties and the NOTES children, since a take is active in both places. The later tests
 * share a fixture that writes real MIDI files to a temporary folder. Steps that must be undoable
 * are told apart by their undo descriptions, and those that must not be are checked with canUndo.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// The id is derived from the number, so takes built here carry matching ids, unlike the loaded
// take 3 below, which brings its own.
Project::TakeEntry makeTake (int number, std::vector<Project::TakeNote> notes = {}, int rating = 0)
{
    Project::TakeEntry take;
    take.takeNumber = number;
    take.takeId = Project::makeTakeId (number);
    take.notes = std::move (notes);
    take.takeRating = rating;
    return take;
}

// Both names are set to the same text. A test that needs a take set without a display name has to
// clear it afterwards.
Project::TrackTakes makeTakes (const juce::String& base, int active, std::vector<Project::TakeEntry> takes)
{
    Project::TrackTakes set;
    set.baseName = base;
    set.displayName = base;
    set.activeTakeNumber = active;
    set.takes = std::move (takes);
    return set;
}

// Pitches come back in the order of the NOTES children, so the expected lists check order as well
// as content. A note without a channel property counts as -1 and so belongs to no real track.
std::vector<int> notePitchesOfTrack (const Project::ProjectState& state, int trackIndex)
{
    std::vector<int> pitches;
    for (const auto& note : state.tree.getChildWithName (IDs::NOTES))
        if ((int) note.getProperty (IDs::c, -1) == trackIndex)
            pitches.push_back (note.getProperty (IDs::n));
    return pitches;
}

// The note is appended without the undo manager, so placing it makes no undo step. Its length is
// fixed at one beat.
void addNote (Project::ProjectState& state, int pitch, double start, int track)
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, pitch, nullptr);
    note.setProperty (IDs::s, start, nullptr);
    note.setProperty (IDs::l, 1.0, nullptr);
    note.setProperty (IDs::v, 100, nullptr);
    note.setProperty (IDs::c, track, nullptr);
    state.tree.getChildWithName (IDs::NOTES).appendChild (note, nullptr);
}

TEST (ProjectStateTakes, TakesSubtreeIsReadWithRepairsAndWrittenBack)
{
    testsupport::TempFolder temp;
    Project::ProjectState state;

    juce::ValueTree takes (IDs::TAKES);
    juce::ValueTree bass (IDs::TAKE_TRACK);
    bass.setProperty (IDs::trackIndex, 1, nullptr);
    bass.setProperty (IDs::baseName, "bass", nullptr);
    bass.setProperty (IDs::activeTakeNumber, 5, nullptr); // no take 5: becomes the first take

    // The numbers are out of order and include 0 on purpose: after loading they must read 1, 2, 3,
    // 7.
    for (int number : { 3, 7, 2, 0 })
    {
        juce::ValueTree item (IDs::TAKE_ITEM);
        item.setProperty (IDs::takeNumber, number, nullptr);
        item.setProperty (IDs::takeRating, number == 3 ? 9 : 0, nullptr);
        // Only take 3 has a stored id, which must survive; the others have to be given one from
        // their number, such as take_007.
        if (number == 3)
            item.setProperty (IDs::takeId, "bass_take_3", nullptr);
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, 40 + number, nullptr);
        // A negative length can't be played and must be read as 0.
        note.setProperty (IDs::l, -2.0, nullptr);
        item.appendChild (note, nullptr);
        bass.appendChild (item, nullptr);
    }

    juce::ValueTree empty (IDs::TAKE_TRACK); // no items: dropped
    empty.setProperty (IDs::trackIndex, 2, nullptr);
    takes.appendChild (bass, nullptr);
    takes.appendChild (empty, nullptr);
    state.tree.appendChild (takes, nullptr);
    const auto file = temp.getChildFile ("takes.hxv");
    ASSERT_TRUE (state.tree.createXml()->writeTo (file)); // a save would write the (empty) take map

    ASSERT_TRUE (state.getFile().loadFromFile (file));

    // A reference into the map. Loading again may replace the entries, so the checks after the
    // reload fetch the set anew.
    const auto& set = state.getTakes().getMap().at (1);
    EXPECT_EQ (state.getTakes().getMap().count (2), 0u);
    EXPECT_EQ (set.displayName, "Track 2"); // taken from the track when the file has none
    // Must stop the test on a wrong count, because the lines below index up to takes[3].
    ASSERT_EQ (set.takes.size(), 4u);
    EXPECT_EQ (set.takes[0].takeNumber, 1); // 0 is raised to 1
    EXPECT_EQ (set.takes[1].takeNumber, 2);
    EXPECT_EQ (set.takes[2].takeId, "bass_take_3");
    EXPECT_EQ (set.takes[3].takeId, "take_007");
    // The file says 9, and only the sign of a rating is kept, so it becomes 1.
    EXPECT_EQ (set.takes[2].takeRating, 1);
    EXPECT_EQ (set.takes[0].notes.front().lengthBeats, 0.0);
    // The stored active number 5 has no take, so the first one after sorting is used, which is
    // number 1.
    EXPECT_EQ (state.getTakes().getActiveTakeNumber (1), 1);
    EXPECT_EQ (state.getTakes().getTakeId (1, 7), "take_007");
    EXPECT_EQ (state.getTakes().getTakeBaseName (1), "bass");
    EXPECT_EQ (state.getTakes().getTakeCount (1), 4);
    EXPECT_TRUE (state.getTakes().hasMultipleTakes (1));
    EXPECT_FALSE (state.getTakes().hasMultipleTakes (0));

    // The second round trip shows that the repaired set is what gets saved: the empty track is
    // gone from the file and the made-up id comes back unchanged.
    ASSERT_TRUE (state.getFile().saveToFile (file));
    ASSERT_TRUE (state.getFile().loadFromFile (file));
    EXPECT_EQ (state.tree.getChildWithName (IDs::TAKES).getNumChildren(), 1);
    EXPECT_EQ (state.getTakes().getMap().at (1).takes[3].takeId, "take_007");
}

TEST (ProjectStateTakes, FavouredTake)
{
    struct Case
    {
        std::vector<int> ratings;
        int active;
        int favoured;
    };
    // A liked take wins, the earliest first: ratings 0, 1, 1 with take 1 active give take 2. With
    // no likes the active take stays, as in the last case, unless it is disliked and another is
    // not: 0, -1, 0 with take 2 active gives take 1. If all are disliked, the active take stays.
    const Case cases[] = {
        { { 0, -1, 0 }, 2, 1 }, // the active take is disliked
        { { -1, -1 }, 1, 1 },
        { { 0, 1, 1 }, 1, 2 },
        { { 0, 0, 0 }, 3, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.favoured);
        Project::ProjectState state;
        std::vector<Project::TakeEntry> takes;
        for (size_t i = 0; i < c.ratings.size(); ++i)
            takes.push_back (makeTake ((int) i + 1, {}, c.ratings[i]));
        state.getTakes().getMap()[0] = makeTakes ("Lead", c.active, takes);
        EXPECT_EQ (state.getTakes().getFavouredTakeNumber (0), c.favoured);
    }

    Project::ProjectState state;
    // A track without a take set answers 0.
    EXPECT_EQ (state.getTakes().getFavouredTakeNumber (0), 0);
}

TEST (ProjectStateTakes, RatingStoresTheSignAndRaisesTheRevisionOnlyOnChange)
{
    Project::ProjectState state;
    state.getTakes().getMap()[2] = makeTakes ("Keys", 1, { makeTake (1), makeTake (2) });
    auto track = state.getTracks().getTrack (2);

    // The 5 is stored as 1. The revision property is not there yet and reads as 0, so this first
    // change makes it 1.
    state.getTakes().setTakeRating (2, 2, 5);
    EXPECT_EQ (state.getTakes().getTakeRatings (2), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ ((int) track.getProperty (IDs::takeRatingsRevision), 1);

    // Same sign as the stored rating, so the revision must stay where it is.
    state.getTakes().setTakeRating (2, 2, 1);
    EXPECT_EQ ((int) track.getProperty (IDs::takeRatingsRevision), 1);

    // -3 is stored as -1 and raises the revision to 2. The call after it names a take that does
    // not exist and must not raise it again.
    state.getTakes().setTakeRating (2, 1, -3);
    state.getTakes().setTakeRating (2, 9, 1); // no such take
    EXPECT_EQ (state.getTakes().getTakeRatings (2), (std::vector<int>{ -1, 1 }));
    EXPECT_EQ ((int) track.getProperty (IDs::takeRatingsRevision), 2);
    // Ratings change the project without going through the undo history.
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (ProjectStateTakes, SwitchingATakeIsOneUndoStep)
{
    Project::ProjectState state;
    addNote (state, 40, 0.0, 1);
    // A note on another track, there to prove that the switch replaces notes on track 1 alone.
    addNote (state, 72, 0.0, 0);
    auto take2 = makeTake (2, { { 45, 1.0, 0.5, 90 }, { 47, 2.0, 0.5, 91 } });
    // Take 2 names a source track of its own, so the switch has to write that property as well as
    // the notes.
    take2.midiSourceTrackIndex = 6;
    state.getTakes().getMap()[1] = makeTakes ("bass", 1, { makeTake (1, { { 40, 0.0, 1.0, 100 } }), take2 });
    state.undoManager.clearUndoHistory();

    // A take number missing from the set and a track with no set are both refused, and neither may
    // leave an undo step.
    EXPECT_FALSE (state.getTakes().switchTrackTake (1, 3));
    EXPECT_FALSE (state.getTakes().switchTrackTake (0, 1));
    EXPECT_FALSE (state.undoManager.canUndo());

    ASSERT_TRUE (state.getTakes().switchTrackTake (1, 2));
    EXPECT_EQ (notePitchesOfTrack (state, 1), (std::vector<int>{ 45, 47 }));
    EXPECT_EQ (notePitchesOfTrack (state, 0), (std::vector<int>{ 72 }));
    const auto track = state.getTracks().getTrack (1);
    EXPECT_EQ ((int) track.getProperty (IDs::activeTakeNumber), 2);
    EXPECT_EQ ((int) track.getProperty (IDs::midiSourceTrackIndex), 6);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Switch Track Take");

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (notePitchesOfTrack (state, 1), (std::vector<int>{ 40 }));
    // The set was put straight into the map, so the track had no such property before the switch.
    // The undo must remove it again, not write 1 into it.
    EXPECT_FALSE (track.hasProperty (IDs::activeTakeNumber)) << "the undo gives back the take that was active";
    EXPECT_FALSE (track.hasProperty (IDs::midiSourceTrackIndex));
    // The answer from the take map has to follow the undo too, or the notes of take 1 would be
    // shown with take 2 marked active.
    EXPECT_EQ (state.getTakes().getActiveTakeNumber (1), 1);
    // Notes, active take and source track all came back with the one undo above; a second step
    // left here would mean the switch was split.
    EXPECT_FALSE (state.undoManager.canUndo());

    ASSERT_TRUE (state.undoManager.redo());
    EXPECT_EQ ((int) track.getProperty (IDs::activeTakeNumber), 2);
    EXPECT_EQ (state.getTakes().getActiveTakeNumber (1), 2);
}

TEST (ProjectStateTakes, TakesPayloadListsOnlyMultiTakeTracks)
{
    Project::ProjectState state;
    // The payload is compared as text throughout, so the spaces after colons and commas and the
    // order of the keys are part of what is checked.
    EXPECT_EQ (state.getTakes().buildTakesPayload(), R"({"tracks": {}})");

    state.getTakes().getMap()[0] = makeTakes ("Solo", 1, { makeTake (1) }); // one take: not listed
    // The outer spaces must be gone in the payload, both in the key and in each entry.
    state.getTakes().getMap()[1] = makeTakes (" Bass ", 2, { makeTake (1), makeTake (2) });
    // With base name and display name both empty, the listing falls back to the track's place:
    // index 3 becomes Track 4. Take number 0 is listed with id 1, and only the second entry, whose
    // own number is 1, is marked active.
    auto unnamed = makeTakes ("", 1, { makeTake (0), makeTake (1) });
    unnamed.displayName.clear();
    state.getTakes().getMap()[3] = unnamed;

    EXPECT_EQ (
        state.getTakes().buildTakesPayload(),
        R"({"tracks": {"Bass": [{"take_id": "1", "track": "Bass", "variation_type": "combined", "seed": 0, )"
        R"("midi_path": "", "is_active": false}, {"take_id": "2", "track": "Bass", "variation_type": )"
        R"("combined", "seed": 0, "midi_path": "", "is_active": true}], "Track 4": [{"take_id": "1", )"
        R"("track": "Track 4", "variation_type": "combined", "seed": 0, "midi_path": "", "is_active": )"
        R"(false}, {"take_id": "1", "track": "Track 4", "variation_type": "combined", "seed": 0, )"
        R"("midi_path": "", "is_active": true}]}})");
    EXPECT_TRUE (state.getTakes().anyTrackHasTakes());
}

TEST (ProjectStateTakes, FindingTheTrackOfATakeFile)
{
    Project::ProjectState state;
    state.getTakes().getMap()[1] = makeTakes ("bass", 1, { makeTake (1), makeTake (2) });
    state.getTakes().getMap()[2] = makeTakes ("Keys", 1, { makeTake (1), makeTake (2) });
    // Keys and Rhodes play the same role, so a name such as "piano" fits both; the lower track
    // index must win.
    state.getTakes().getMap()[3] = makeTakes ("Rhodes", 1, { makeTake (1), makeTake (2) });
    state.getTakes().getMap()[5] = makeTakes ("Lead", 1, { makeTake (1), makeTake (2) });
    // Track 0 has a name but no take set, and must still be found by that name.
    state.getTracks().getTrack (0).setProperty (IDs::name, "Drum Loop", nullptr);

    struct Case
    {
        const char* name;
        int track;
    };
    // A "_take_N" ending is dropped before comparing, so "Bass_take_3" is looked up as "Bass" and
    // matches the base name "bass". A blank name or one that fits nothing gives -1.
    const Case cases[] = {
        { "Bass_take_3", 1 },       // base name, case ignored
        { "Keys [alt]_take_2", 2 }, // bracketed part removed
        { "drum loop", 0 },         // a track's own name
        { "piano", 2 },             // same role as Keys (the first keys set)
        { "Lead Vox", 5 },          // containment
        { "  ", -1 },
        { "Trumpet", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (state.getTakes().findTrackIndexForTakeFile (c.name), c.track);
    }
}

// Gives each test its own project and folder, so files and notes from one test can't reach
// another.
class TakeCompTest : public ::testing::Test
{
protected:
    // A take file whose notes lie on two file tracks and two channels.
    juce::File writeTakeFile (short timeFormat)
    {
        // Times are in ticks: with 480 per beat the first note runs from 0 to 960, two beats, and
        // the second starts at 480, one beat. The second has no note-off, which the reader has to
        // cope with.
        juce::MidiMessageSequence first, second;
        first.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 80), 0.0);
        first.addEvent (juce::MidiMessage::noteOff (1, 50), timeFormat * 2.0);
        second.addEvent (juce::MidiMessage::noteOn (5, 52, (juce::uint8) 81), timeFormat * 1.0);
        const auto file = temp.getChildFile ("comp.mid");
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and can't be
        // used in a function that returns a file.
        EXPECT_TRUE (testsupport::writeMidiFile (file, { &first, &second }, timeFormat));
        return file;
    }

    testsupport::TempFolder temp;
    Project::ProjectState state;
};

TEST_F (TakeCompTest, ApplyingAndRevertingAComp)
{
    addNote (state, 30, 0.0, 2);
    addNote (state, 31, 0.0, 3);
    state.undoManager.clearUndoHistory();
    // Taken before the comp is applied, since applying it removes the notes that the revert puts
    // back.
    const auto snapshot = state.getTakes().snapshotTrackNotes (2);
    ASSERT_EQ (snapshot.getNumChildren(), 1);

    const auto file = writeTakeFile (480);
    ASSERT_TRUE (state.getTakes().applyTakeComp (2, file));
    ASSERT_TRUE (state.getTakes().applyTakeComp (2, file)); // a second comp replaces the first
    EXPECT_EQ (state.statusText, "Applied take comp: 2 notes to track 2");
    // Both notes land on track 2 although they come from two file tracks and from channels 1 and
    // 5: the track given in the call decides, not the file.
    EXPECT_EQ (notePitchesOfTrack (state, 2), (std::vector<int>{ 50, 52 }));
    EXPECT_EQ (notePitchesOfTrack (state, 3), (std::vector<int>{ 31 }));

    const auto notes = state.tree.getChildWithName (IDs::NOTES);
    // The comp's notes are at the end of NOTES, so the last child is pitch 52 and the one before
    // it is pitch 50.
    const auto late = notes.getChild (notes.getNumChildren() - 1);
    EXPECT_DOUBLE_EQ ((double) late.getProperty (IDs::s), 1.0);
    // A note without an end gets a quarter of a beat.
    EXPECT_DOUBLE_EQ ((double) late.getProperty (IDs::l), 0.25); // never ended
    EXPECT_DOUBLE_EQ ((double) notes.getChild (notes.getNumChildren() - 2).getProperty (IDs::l), 2.0);

    state.getTakes().revertTakeComp (2, snapshot);
    EXPECT_EQ (notePitchesOfTrack (state, 2), (std::vector<int>{ 30 }));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Revert Take Comp");
    ASSERT_TRUE (state.undoManager.undo());
    // Undoing the revert uncovers the step of the comp, so applying and reverting are separate
    // steps.
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Apply Take Comp");
}

TEST_F (TakeCompTest, SmpteTimedFilesAreReadAt960TicksPerBeat)
{
    juce::MidiMessageSequence sequence;
    // At 960 ticks per beat, 1920 is beat 2, and the 960 ticks up to the note-off make a length of
    // one beat.
    sequence.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 70), 1920.0);
    sequence.addEvent (juce::MidiMessage::noteOff (1, 55), 2880.0);
    juce::MidiFile midi;
    midi.addTrack (sequence);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (midi.writeTo (out));

    // 25 frames of 40 subframes, written straight into the header's division field: the framework's
    // setSmpteTimeFormat shifts a negative number left, which C++17 leaves undefined.
    juce::MemoryBlock bytes (out.getData(), out.getDataSize());
    // The division field is bytes 12 and 13 of a MIDI file, so the data has to reach past them
    // before they are overwritten.
    ASSERT_GT (bytes.getSize(), 14u);
    // 0xE7 is -25 as a signed byte; the set top bit marks the division as frame-based instead of
    // ticks per beat.
    bytes[12] = (char) 0xE7;
    bytes[13] = (char) 40;
    const auto file = temp.getChildFile ("smpte.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_TRUE (state.getTakes().applyTakeComp (0, file));
    const auto note = state.tree.getChildWithName (IDs::NOTES).getChild (0);
    EXPECT_DOUBLE_EQ ((double) note.getProperty (IDs::s), 2.0);
    EXPECT_DOUBLE_EQ ((double) note.getProperty (IDs::l), 1.0);
}

TEST_F (TakeCompTest, FailuresLeaveTheNotesAndNoUndoStep)
{
    addNote (state, 30, 0.0, 2);
    state.undoManager.clearUndoHistory();

    const auto garbage = temp.getChildFile ("broken.mid");
    ASSERT_TRUE (garbage.replaceWithText ("not midi"));
    EXPECT_FALSE (state.getTakes().applyTakeComp (2, garbage));
    EXPECT_EQ (state.statusText, "FAILED to read take MIDI");
    // A file that is not there fails in the same way as one that can't be parsed: false and no
    // undo step.
    EXPECT_FALSE (state.getTakes().applyTakeComp (2, temp.getChildFile ("missing.mid")));

    // A readable file this time, so the missing NOTES node is the reason left for the failure.
    const auto file = writeTakeFile (960);
    // Removed without the undo manager; otherwise the removal itself would be an undo step and the
    // canUndo check below would fail.
    state.tree.removeChild (state.tree.getChildWithName (IDs::NOTES), nullptr);
    EXPECT_FALSE (state.getTakes().applyTakeComp (2, file));
    EXPECT_EQ (state.statusText, "FAILED: NOTES node missing");
    EXPECT_FALSE (state.undoManager.canUndo());
    // Without a NOTES node the snapshot is empty instead of an error.
    EXPECT_EQ (state.getTakes().snapshotTrackNotes (2).getNumChildren(), 0);
}
} // namespace
