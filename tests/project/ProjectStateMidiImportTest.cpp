/*
 * Checks what importing a MIDI file does to a ProjectState: the tracks, takes, notes and events it
 * makes, what it keeps or clears, and which files it refuses. The tests put files into the
 * fixture's temporary folder, through juce::MidiFile or as raw bytes, call importMidiFile on them
 * and read back the tree, the status text and the dirty flag. notesOf turns the note nodes into
 * records that can be compared and printed. Channels count from 1 when written through JUCE and
 * from 0 in the project, and a tick becomes beats by dividing by the file's ticks per quarter
 * note.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "support/SmfBytes.h"
#include "support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace IDs = Project::IDs;

namespace
{
// One file track: a name (empty for none) and its events at ticks.
struct FileTrack
{
    juce::String name;
    std::vector<std::pair<double, juce::MidiMessage>> events;
};

// Writes a format 1 file and returns its path, so that a call can stand as the argument of
// importMidiFile. The path should not exist yet: a juce::FileOutputStream starts at the end of an
// existing file, so a second call on the same path would append to it.
juce::File
writeMidiFile (const juce::File& file, const std::vector<FileTrack>& tracks, short ticksPerQuarter = 480)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);

    for (const auto& track : tracks)
    {
        juce::MidiMessageSequence sequence;
        // The name goes in first because addEvent places an event after those already at the same
        // time; it thus precedes other events at tick 0. For the same reason events may be listed
        // out of time order but keep their order within one tick.
        if (track.name.isNotEmpty())
            sequence.addEvent (juce::MidiMessage::textMetaEvent (3, track.name), 0.0);
        for (const auto& [tick, message] : track.events)
            sequence.addEvent (message, tick);
        midi.addTrack (sequence);
    }

    juce::FileOutputStream out (file);
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void; after a failure
    // the test goes on with a bad file.
    EXPECT_TRUE (out.openedOk() && midi.writeTo (out, 1));
    return file;
}

// Makes a track with one note of velocity 100 from tick 0 to 480, which is one beat at
// writeMidiFile's default resolution. The channel counts from 1, and a negative program leaves the
// program change out; 0 is a real program.
FileTrack noteTrack (const juce::String& name, int channel, int pitch, int program = -1)
{
    FileTrack track{ name, {} };
    if (program >= 0)
        track.events.push_back ({ 0.0, juce::MidiMessage::programChange (channel, program) });
    track.events.push_back ({ 0.0, juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 100) });
    track.events.push_back ({ 480.0, juce::MidiMessage::noteOff (channel, pitch) });
    return track;
}

// One note as the tests compare it: start and length in beats, and the 0-based project track, not
// the MIDI channel.
struct NoteRecord
{
    int pitch;
    double start, length;
    int velocity, track;
    // Times are quotients of ticks, such as 2 / 192, so they are compared with a tolerance far
    // smaller than one tick; the whole numbers must match exactly.
    bool operator== (const NoteRecord& o) const
    {
        return pitch == o.pitch && std::abs (start - o.start) < 1e-9 && std::abs (length - o.length) < 1e-9
               && velocity == o.velocity && track == o.track;
    }
    // GoogleTest finds this operator and prints the records readably when a comparison of two note
    // lists fails.
    friend std::ostream& operator<< (std::ostream& os, const NoteRecord& n)
    {
        return os << "{" << n.pitch << " @" << n.start << " len " << n.length << " v" << n.velocity << " c"
                  << n.track << "}";
    }
};

// Reads the notes in their order in the tree, so a comparison also checks that order. Without
// withTrack the track reads as 0, for tests where the track is not kept.
std::vector<NoteRecord> notesOf (const Project::ProjectState& state, bool withTrack = true)
{
    std::vector<NoteRecord> notes;
    for (const auto& n : state.tree.getChildWithName (IDs::NOTES))
        notes.push_back ({ n.getProperty (IDs::n),
                           n.getProperty (IDs::s),
                           n.getProperty (IDs::l),
                           n.getProperty (IDs::v),
                           withTrack ? (int) n.getProperty (IDs::c) : 0 });
    return notes;
}

class MidiImportTest : public ::testing::Test
{
protected:
    // Starts each test with the flag down, so a raised flag later comes from the test's own steps.
    MidiImportTest() { state.dirty = false; }

    // Declared before the state, so the folder is destroyed after it.
    testsupport::TempFolder temp;
    Project::ProjectState state;
};

TEST_F (MidiImportTest, TakeTracksCollapseIntoOneTrack)
{
    // The tempo is in microseconds per quarter note: 500000 * 120 / 90 is 666666 in whole numbers,
    // which reads back as about 90.0001 BPM. That is why the check below allows 1e-3.
    auto conductor =
        FileTrack{ "Conductor", { { 0.0, juce::MidiMessage::tempoMetaEvent (500000 * 120 / 90) } } };
    // The takes are out of number order, apart from each other and differ in case, yet they must
    // form one group. Their place among the project's tracks is before the keys, where the group
    // first appears in the file.
    auto bass2 = noteTrack ("Bass_take_2", 2, 36, 33);
    auto bass1 = noteTrack ("Bass_take_1", 2, 38, 34);
    auto bass3 = noteTrack ("bass_take_3", 3, 40);
    auto keys = noteTrack ("Keys: rhodes", 1, 60);
    const auto file =
        writeMidiFile (temp.getChildFile ("takes.mid"), { conductor, bass2, keys, bass1, bass3 });

    state.importMidiFile (file);
    // Five file tracks become two: the conductor has no notes and the three basses share one
    // track. The two notes are the active bass take's and the keys'.
    EXPECT_EQ (state.statusText, "Imported 2 notes from 2 musical tracks (1 multi-take tracks collapsed)");
    EXPECT_NEAR (state.getGeneration().getBpm (120.0),
                 90.0,
                 1e-3); // the conductor track's tempo; the track itself is dropped

    const auto bass = state.getTracks().getTrack (0);
    EXPECT_EQ (bass.getProperty (IDs::name).toString(), "Bass");
    EXPECT_EQ ((int) bass.getProperty (IDs::activeTakeNumber), 1);
    EXPECT_EQ ((int) bass.getProperty (IDs::midiProgram), 34); // from take 1
    EXPECT_EQ (bass.getProperty (IDs::midiInstrumentName).toString(), "Electric Bass Pick");
    EXPECT_EQ (bass.getProperty (IDs::instrumentId).toString(), "gm_program:34");
    // The index counts the file's tracks from 0 with the conductor included: conductor 0, bass2 1,
    // keys 2, bass1 3. It is the place of the active take, not of the first bass track.
    EXPECT_EQ ((int) bass.getProperty (IDs::midiSourceTrackIndex), 3);
    EXPECT_EQ ((int) bass.getProperty (IDs::midiChannel), 1);

    const auto rhodes = state.getTracks().getTrack (1);
    // The part after the colon leads the new name and also picks the instrument. The track has no
    // program change, so no program number may be stored.
    EXPECT_EQ (rhodes.getProperty (IDs::name).toString(), "Rhodes (Keys)");
    EXPECT_EQ (rhodes.getProperty (IDs::instrumentId).toString(), "gm_program:rhodes");
    EXPECT_FALSE (rhodes.hasProperty (IDs::midiProgram));

    ASSERT_EQ (state.getTakes().getTakeCount (0), 3);
    const auto& set = state.getTakes().getMap().at (0);
    EXPECT_EQ (set.baseName, "Bass");
    EXPECT_EQ (set.activeTakeNumber, 1);
    // Listed by take number, not by place in the file: take 1 holds pitch 38 although take 2, with
    // pitch 36, was written first.
    const char* originals[] = { "Bass_take_1", "Bass_take_2", "bass_take_3" };
    const int pitches[] = { 38, 36, 40 };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (set.takes[(size_t) i].takeNumber, i + 1);
        EXPECT_EQ (set.takes[(size_t) i].takeId, Project::makeTakeId (i + 1));
        EXPECT_EQ (set.takes[(size_t) i].originalTrackName, originals[i]);
        EXPECT_EQ (set.takes[(size_t) i].notes.front().noteNumber, pitches[i]);
    }
    // Take 3 came without a program change, which a take records as -1; its channel 3 is stored as
    // 2.
    EXPECT_EQ (set.takes[2].midiProgram, -1);
    EXPECT_EQ (set.takes[2].midiChannel, 2);

    // Only the active take's notes are in the project.
    EXPECT_EQ (notesOf (state),
               (std::vector<NoteRecord>{ { 38, 0.0, 1.0, 100, 0 }, { 60, 0.0, 1.0, 100, 1 } }));
    // Switching must find take 3 although its notes are not in the project.
    EXPECT_TRUE (state.getTakes().switchTrackTake (0, 3));
}

// Covers valid UTF-8 kept as it is, a lone high byte read as Latin-1, and a name that ends at a
// zero byte. The byte e9 becomes c3 a9, the same letter in UTF-8. The last case passes its length,
// 6, because a string built from the literal alone would stop at the zero.
TEST_F (MidiImportTest, TrackNamesThatAreNotUtf8ReadAsLatin1)
{
    // Older files name tracks in Latin-1; the bytes come to the import exactly as stored.
    const std::pair<std::string, const char*> cases[] = {
        { "Caf\xc3\xa9", "Caf\xc3\xa9" },
        { "Caf\xe9", "Caf\xc3\xa9" },
        { "Bass\xf4", "Bass\xc3\xb4" },
        { std::string ("Keys\0\xff", 6), "Keys" },
    };

    for (const auto& [bytes, expected] : cases)
    {
        SCOPED_TRACE (expected);
        // The event is built by hand because textMetaEvent takes a juce::String and would write
        // UTF-8. It is ff, 03, the length and the bytes; one length byte is enough up to 127, and
        // a name of 4 bytes gives ff 03 04.
        std::string meta { '\xff', '\x03', (char) bytes.size() };
        meta += bytes;

        // The empty name keeps writeMidiFile from adding a name event of its own, so the raw event
        // is the track's one name. The note is there so that the track is imported at all.
        auto track = noteTrack ({}, 1, 60);
        track.events.insert (track.events.begin(), { 0.0, juce::MidiMessage (meta.data(), (int) meta.size()) });
        // Each case gets a new file, since writing to the last one again would append to it.
        state.importMidiFile (writeMidiFile (temp.getChildFile ("names.mid").getNonexistentSibling(), { track }));

        EXPECT_EQ (state.getTracks().getTrack (0).getProperty (IDs::name).toString(),
                   juce::String::fromUTF8 (expected));
    }
}

TEST_F (MidiImportTest, DuplicateAndMissingTakeNumbers)
{
    const auto file = writeMidiFile (temp.getChildFile ("dupes.mid"),
                                     { noteTrack ("Lead_take_2", 1, 70),
                                       noteTrack ("Lead_take_3", 1, 71),
                                       noteTrack ("LEAD_take_2", 1, 72) });
    state.importMidiFile (file);

    // Three tracks give two takes: numbers 2, 3 and again 2, matched whatever the case of the
    // name. The takes are sorted by number, so index 0 holds take 2.
    const auto& set = state.getTakes().getMap().at (0);
    ASSERT_EQ (set.takes.size(), 2u);
    EXPECT_EQ (set.takes[0].notes.front().noteNumber, 72); // the later track with number 2 stands
    EXPECT_EQ (set.activeTakeNumber, 2);                   // no take 1: the lowest is active
    EXPECT_EQ ((int) state.getTracks().getTrack (0).getProperty (IDs::activeTakeNumber), 2);
}

// One file covers the choice of events to keep, the source of a track's program and the ways a
// note can end. At 480 ticks per beat, tick 240 is beat 0.5 and tick 1920 is beat 4.
TEST_F (MidiImportTest, EventsProgramsAndNoteEnds)
{
    FileTrack track{ "", {} };
    auto& e = track.events;
    e.push_back ({ 0.0, juce::MidiMessage::programChange (1, 10) });        // sets midiProgram only
    e.push_back ({ 0.0, juce::MidiMessage::programChange (1, 11) });        // a second one: an event
    e.push_back ({ 240.0, juce::MidiMessage::controllerEvent (1, 7, 90) }); // kept
    e.push_back ({ 240.0, juce::MidiMessage::controllerEvent (1, 71, 5) }); // dropped
    e.push_back ({ 480.0, juce::MidiMessage::pitchWheel (1, 9000) });
    // Pushed after later events, but writeMidiFile sorts it to tick 0, behind the two program
    // changes. With no end in the file it gets a length of 0.25 beats.
    e.push_back ({ 0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }); // never ended
    e.push_back ({ 960.0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 91) });
    e.push_back ({ 1200.0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0) });    // ends the note
    // Channel 10 inside a track that starts on channel 1: the note stays in this track, whose
    // channel remains 0 in the project.
    e.push_back ({ 1920.0, juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127) }); // drums
    e.push_back ({ 2040.0, juce::MidiMessage::noteOff (10, 36) });

    FileTrack late{ "Late", {} };
    // A program change after tick 0 does two things: it sets the track's program, and it also
    // stays as an event at beat 4. The first one at tick 0 in the other track sets the program
    // alone.
    late.events.push_back ({ 1920.0, juce::MidiMessage::programChange (2, 40) });
    late.events.push_back ({ 1920.0, juce::MidiMessage::noteOn (2, 50, (juce::uint8) 64) });
    late.events.push_back ({ 2400.0, juce::MidiMessage::noteOff (2, 50) });

    FileTrack blankName{ "", {} };
    // An empty name event counts as no name, so the track is called after its place, "Track 3".
    // Having no program either, it gets the default instrument.
    blankName.events.push_back ({ 0.0, juce::MidiMessage::textMetaEvent (3, "") });
    blankName.events.push_back ({ 0.0, juce::MidiMessage::noteOn (3, 70, (juce::uint8) 64) });

    state.importMidiFile (writeMidiFile (temp.getChildFile ("events.mid"), { track, late, blankName }));

    const auto first = state.getTracks().getTrack (0);
    EXPECT_EQ (first.getProperty (IDs::name).toString(), "Track 1");
    EXPECT_EQ ((int) first.getProperty (IDs::midiProgram), 10);
    EXPECT_EQ ((int) first.getProperty (IDs::midiChannel), 0);
    EXPECT_EQ (first.getProperty (IDs::instrumentId).toString(), "gm_program:10");
    EXPECT_EQ (state.getTracks().getTrack (2).getProperty (IDs::name).toString(), "Track 3");
    EXPECT_EQ (state.getTracks().getTrack (2).getProperty (IDs::instrumentId).toString(), "default_sine");

    // Each event becomes one line of type, beat, track, controller and value, so one comparison
    // checks content and order and shows any difference. Controller 71 must not appear in it.
    juce::StringArray events;
    for (const auto& event : state.tree.getChildWithName (IDs::MIDI_EVENTS))
        events.add (event.getProperty (IDs::eventType).toString() + " "
                    + juce::String ((double) event.getProperty (IDs::s), 2) + " "
                    + event.getProperty (IDs::c).toString() + " "
                    + event.getProperty (IDs::controller).toString() + " "
                    + event.getProperty (IDs::value).toString());
    EXPECT_EQ (events,
               juce::StringArray ({ "programChange 0.00 0 0 11",
                                    "cc 0.50 0 7 90",
                                    "pitchWheel 1.00 0 0 9000",
                                    "programChange 4.00 1 0 40" }));

    // The notes stand track by track, and by start within a track, which is why the note at beat 0
    // comes last. The note from tick 960 to 1200 is (1200 - 960) / 480 = 0.5 beats long.
    EXPECT_EQ (notesOf (state),
               (std::vector<NoteRecord>{ { 60, 0.0, 0.25, 90, 0 },
                                         { 62, 2.0, 0.5, 91, 0 },
                                         { 36, 4.0, 0.25, 127, 0 },
                                         { 50, 4.0, 1.0, 64, 1 },
                                         { 70, 0.0, 0.25, 64, 2 } }));
    EXPECT_EQ ((int) state.getTracks().getTrack (1).getProperty (IDs::midiProgram), 40);
}

TEST_F (MidiImportTest, AudioTracksAndOtherContentStayAndDirtyIsNeverCleared)
{
    // Sets up what an import must leave alone: an audio track with its clip, the chat node and the
    // master volume. The new project has four tracks, so the audio track stands at index 4.
    state.getTracks().addAudioTrack ("Vox", false);
    state.getAudioClips().addAudioClip (4, "vox-1", "Vox", "/vox.wav", 0, 120, 0, 4, 0, 0, 0, false, 0, true);
    state.getAgentChat().getAgentChatNode();
    state.getMixerNode().setProperty (IDs::masterVolume, 0.5, nullptr);
    // Takes left over from the old project, both as a node in the tree and as an entry in the map,
    // where operator[] makes the entry for track 3. Both must go, or they would belong to tracks
    // that have been replaced.
    juce::ValueTree oldTakes (IDs::TAKES);
    state.tree.appendChild (oldTakes, nullptr);
    state.getTakes().getMap()[3].takes.resize (2);
    ASSERT_TRUE (state.dirty);

    const auto file =
        writeMidiFile (temp.getChildFile ("two.mid"), { noteTrack ("A", 1, 60), noteTrack ("B", 2, 62) });
    state.importMidiFile (file);

    EXPECT_TRUE (state.dirty); // unsaved audio tracks and chats keep the quit prompt
    // The old steps refer to tracks and notes that are gone, so the import leaves nothing to undo.
    EXPECT_FALSE (state.undoManager.canUndo());
    // The audio track is counted among the 3 tracks although the notes come from two.
    EXPECT_EQ (state.statusText, "Imported 2 notes from 3 musical tracks");
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 3);
    EXPECT_EQ ((double) state.getMixerNode().getProperty (IDs::masterVolume), 0.5);
    // The two imported tracks take indices 0 and 1, so the audio track moves from 4 to 2; it is
    // found by its id, which stays the same.
    EXPECT_EQ ((int) state.getAudioClips().getTrackByAudioTrackId (1).getProperty (IDs::index), 2);
    EXPECT_TRUE (state.getAudioClips().findAudioClip ("vox-1").isValid());
    EXPECT_TRUE (state.getAgentChat().findAgentChatNode().isValid());
    EXPECT_FALSE (state.tree.getChildWithName (IDs::TAKES).isValid());
    EXPECT_TRUE (state.getTakes().getMap().empty());
    EXPECT_EQ (state.tree.indexOf (state.getMixerNode()), 1); // in its old place

    // The other half of the rule: an import does not raise the flag either, it leaves it as it
    // was.
    state.dirty = false;
    state.importMidiFile (file);
    EXPECT_FALSE (state.dirty);
}

TEST_F (MidiImportTest, ImportedNotesAreNeverMigratedAfterASave)
{
    // A project opened from an old, unmarked file: the import makes its notes this application's.
    state.tree.removeProperty (IDs::legacyTrackChannelsFixed, nullptr);
    const auto file =
        writeMidiFile (temp.getChildFile ("two.mid"),
                       { FileTrack{ "Meta", {} }, noteTrack ("A", 1, 60), noteTrack ("B", 2, 62) });
    // The track without notes is dropped, so A is track 0 and B is track 1.
    state.importMidiFile (file);
    EXPECT_TRUE ((bool) state.tree.getProperty (IDs::legacyTrackChannelsFixed));

    // All notes off track 0, as after moving them: saving and opening keeps them where they are.
    for (auto note : state.tree.getChildWithName (IDs::NOTES))
        note.setProperty (IDs::c, 1, nullptr);

    // Loading into the same state replaces its content, so the notes compared below come from the
    // file. Both must still be on track 1, with no shift applied on opening.
    const auto project = temp.getChildFile ("song.hxv");
    ASSERT_TRUE (state.getFile().saveToFile (project));
    ASSERT_TRUE (state.getFile().loadFromFile (project));
    EXPECT_EQ (notesOf (state),
               (std::vector<NoteRecord>{ { 60, 0.0, 1.0, 100, 1 }, { 62, 0.0, 1.0, 100, 1 } }));
}

TEST_F (MidiImportTest, TheNotesAreTheImportsUntilANoteIsEditedOrTheProjectReplaced)
{
    const auto file =
        writeMidiFile (temp.getChildFile ("two.mid"),
                       { FileTrack{ "Meta", {} }, noteTrack ("A", 1, 60), noteTrack ("B", 2, 62) });
    const auto saved = temp.getChildFile ("song.hxv");
    // Looks the note up at each call, because every import builds the notes anew and a stored node
    // would belong to an earlier one.
    const auto firstNote = [this] { return state.tree.getChildWithName (IDs::NOTES).getChild (0); };

    // One change made after an import, and whether the notes still count as that import's
    // afterwards.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool stillTheImport;
    };

    const std::vector<Case> cases{
        { "a setting that is no note",
          [&] { state.tree.setProperty (IDs::preferLiveMix, true, nullptr); },
          true },
        { "a note added", [&] { state.getNotes().addNote (64, 2.0, 1.0, 90, 0); }, false },
        { "a note moved", [&] { state.getNotes().moveNote (firstNote(), 1.0, 61); }, false },
        { "a note resized", [&] { state.getNotes().resizeNote (firstNote(), 2.0); }, false },
        { "a note deleted", [&] { state.getNotes().deleteNotes ({ firstNote() }); }, false },
        { "a new project", [&] { state.newProject(); }, false },
        { "the project saved and opened",
          [&] { ASSERT_TRUE (state.getFile().saveToFile (saved) && state.getFile().loadFromFile (saved)); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Importing again at the start of each case undoes what the last case did, so the cases
        // share one state without depending on each other.
        state.importMidiFile (file);
        ASSERT_TRUE (state.getNotes().holdsUneditedMidiImport (file));
        // The answer belongs to one file: asking for another path gives false even while the notes
        // are unedited.
        EXPECT_FALSE (state.getNotes().holdsUneditedMidiImport (temp.getChildFile ("other.mid")));

        c.change();
        EXPECT_EQ (state.getNotes().holdsUneditedMidiImport (file), c.stillTheImport);
    }
}

TEST_F (MidiImportTest, TakeTracksWriteTheActiveTakeBeforeTheirChannel)
{
    const auto file =
        writeMidiFile (temp.getChildFile ("takes.mid"),
                       { noteTrack ("Bass_take_1", 2, 36, 33), noteTrack ("Bass_take_2", 2, 38) });
    state.importMidiFile (file);

    // The file's attribute order: the source track, the active take, then channel and program.
    const auto track = state.getTracks().getTrack (0);
    // Properties keep the order in which they were first set, and that order is what this test
    // pins down.
    juce::StringArray order;
    for (int i = 0; i < track.getNumProperties(); ++i)
        order.add (track.getPropertyName (i).toString());

    const int source = order.indexOf (IDs::midiSourceTrackIndex.toString());
    // Stops here if the property is missing: indexOf would give -1, and the checks below would
    // then compare against positions 0, 1 and 2.
    ASSERT_GE (source, 0);
    EXPECT_EQ (order.indexOf (IDs::activeTakeNumber.toString()), source + 1);
    EXPECT_EQ (order.indexOf (IDs::midiChannel.toString()), source + 2);
    EXPECT_EQ (order.indexOf (IDs::midiProgram.toString()), source + 3);
}

TEST_F (MidiImportTest, UnreadableFileChangesNothing)
{
    // A deep copy, since a plain ValueTree copy shares its data and would change along with the
    // state.
    const auto before = state.tree.createCopy();
    // The tag is right but the rest is text. In a MIDI file the four bytes after the tag are the
    // header's length, here the letters " but", which read as a length far past the end of the
    // file.
    const auto garbage = temp.getChildFile ("garbage.mid");
    ASSERT_TRUE (garbage.replaceWithText ("MThd but not really"));

    // A valid file that loses its last 3 bytes, so its track is shorter than the length it
    // declares.
    const auto cut = temp.getChildFile ("cut.mid");
    const auto whole =
        testsupport::smfBytes (1, 480, { { testsupport::smfNoteOn (0, 60, 100), testsupport::smfNoteOff (480, 60) } });
    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize() - 3));

    // The status says why the file was refused.
    const std::pair<juce::File, const char*> cases[] = {
        { garbage, "FAILED to read MIDI: the header is cut short" },
        { cut, "FAILED to read MIDI: track 1 of 1 is cut short" },
        { temp.getChildFile ("missing.mid"), "FAILED to read MIDI: file not found" },
    };
    for (const auto& [file, status] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        // Cleared so that a message left by the case before cannot pass for this one's.
        state.statusText.clear();
        state.importMidiFile (file);
        EXPECT_EQ (state.statusText, status);
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
        EXPECT_FALSE (state.dirty);
    }

    // A file without notes is read and clears the MIDI tracks.
    state.importMidiFile (writeMidiFile (temp.getChildFile ("empty.mid"), { FileTrack{ "Meta", {} } }));
    // Unlike a refused file, this one replaces the project's tracks: the mixer ends with no
    // children.
    EXPECT_EQ (state.statusText, "Imported 0 notes from 0 musical tracks");
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 0);
}

// The files are made as raw bytes, which fixes the order of events that share a tick. A note must
// end at the first matching note-off after it in the file, even with length 0, and must not take
// the end of the next one. At 192 ticks per beat, tick 96 is beat 0.5, and the note from 96 to 384
// lasts 288 / 192 = 1.5 beats.
TEST_F (MidiImportTest, NotesWhoseOnAndOffShareATickArePairedAsTheFileHasThem)
{
    using testsupport::smfNoteOff;
    using testsupport::smfNoteOn;
    struct Case
    {
        const char* what;
        std::vector<testsupport::SmfEvent> events;
        std::vector<NoteRecord> notes;
    };
    const Case cases[] = {
        { "on at 96, off at 98",
          { smfNoteOn (96, 60, 100), smfNoteOff (98, 60) },
          { { 60, 0.5, 2.0 / 192.0, 100, 0 } } },
        { "on and off at 96", { smfNoteOn (96, 60, 100), smfNoteOff (96, 60) }, { { 60, 0.5, 0.0, 100, 0 } } },
        { "on, off, on at 96, off at 384",
          { smfNoteOn (96, 60, 100), smfNoteOff (96, 60), smfNoteOn (96, 60, 80), smfNoteOff (384, 60) },
          { { 60, 0.5, 0.0, 100, 0 }, { 60, 0.5, 1.5, 80, 0 } } },
        { "the same at tick 0",
          { smfNoteOn (0, 60, 100), smfNoteOff (0, 60), smfNoteOn (0, 60, 80), smfNoteOff (384, 60) },
          { { 60, 0.0, 0.0, 100, 0 }, { 60, 0.0, 2.0, 80, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto events = c.events;
        // A program change ahead of the notes at tick 0, so in the last case the notes share their
        // tick with another kind of event too.
        events.insert (events.begin(), testsupport::smfProgram (0, 48));
        const auto bytes = testsupport::smfBytes (0, 192, { events });
        const auto file = temp.getChildFile ("short.mid");
        // The same path serves all cases, because replaceWithData overwrites the file instead of
        // appending.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        state.importMidiFile (file);
        EXPECT_EQ (notesOf (state), c.notes);
    }
}

TEST_F (MidiImportTest, BytesAfterTheDeclaredTracksAreIgnored)
{
    // Two copies of a format-0 file joined: the first copy's track is imported.
    using testsupport::smfNoteOff;
    using testsupport::smfNoteOn;
    const auto one = testsupport::smfBytes (
        0, 480, { { smfNoteOn (0, 62, 90), smfNoteOff (480, 62), smfNoteOn (480, 64, 90), smfNoteOff (960, 64) } });
    // The header of the first copy declares one track, so reading stops before the second header.
    // Four notes would mean that the second copy was read as well.
    juce::MemoryBlock joined (one);
    joined.append (one.getData(), one.getSize());
    const auto file = temp.getChildFile ("joined.mid");
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));

    state.importMidiFile (file);
    EXPECT_EQ (state.statusText, "Imported 2 notes from 1 musical tracks");
    EXPECT_EQ (notesOf (state), (std::vector<NoteRecord> { { 62, 0.0, 1.0, 90, 0 }, { 64, 1.0, 1.0, 90, 0 } }));
}

TEST_F (MidiImportTest, ExportThenImportKeepsEveryNote)
{
    // A ValueTree is a handle to shared data, so notes appended through this copy are in the
    // project.
    auto notes = state.tree.getChildWithName (IDs::NOTES);
    // Covers velocities 1 and 127, a note of length 0 and two notes of one pitch that touch at
    // beat 1, where the end of the first must not cut off the second.
    const std::vector<NoteRecord> written{
        { 60, 0.0, 1.0, 100, 0 },  { 60, 1.0, 0.5, 90, 0 },    // same pitch, end meets start
        { 64, 0.25, 0.125, 1, 1 }, { 67, 3.999, 2.0, 127, 2 }, // not on the grid: rounded to ticks
        { 36, 2.0, 0.0, 80, 3 },   { 72, 7.5, 10.0, 64, 1 },
    };

    for (const auto& n : written)
    {
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, n.pitch, nullptr);
        note.setProperty (IDs::s, n.start, nullptr);
        note.setProperty (IDs::l, n.length, nullptr);
        note.setProperty (IDs::v, n.velocity, nullptr);
        note.setProperty (IDs::c, n.track, nullptr);
        notes.appendChild (note, nullptr);
    }

    // The inner block closes the stream before the import reads the file.
    const auto file = temp.getChildFile ("round.mid");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (state.getMidiFiles().buildSingleTrackMidiFile().writeTo (out, 1));
    }

    state.importMidiFile (file);

    // Rounds beats to the export's 960 ticks per beat: 3.999 * 960 is 3839.04, so the note starts
    // at tick 3839.
    const auto tick = [] (double beats) { return std::round (beats * 960.0) / 960.0; };
    // The export puts all notes into one track, so their project tracks are lost and are left out
    // of the comparison.
    auto read = notesOf (state, false);
    ASSERT_EQ (read.size(), written.size());

    // Both lists are sorted by the same key, because a file in time order cannot keep the order in
    // which the notes were written.
    const auto key = [] (const NoteRecord& n) { return std::tuple (n.start, n.pitch, n.length, n.velocity); };
    std::sort (read.begin(), read.end(), [&] (auto& a, auto& b) { return key (a) < key (b); });
    auto expected = written;
    for (auto& n : expected)
    {
        // Start and end are rounded separately and the length is their difference. This must come
        // before n.start is changed in the next line, as it needs the unrounded start.
        n.length = tick (n.start + n.length) - tick (n.start);
        n.start = tick (n.start);
        n.track = 0;
    }
    // Index 4 is the note of pitch 36 with length 0. This has to happen before the sort, which
    // moves it.
    expected[4].length = 1.0 / 960.0; // a zero-length note still ends after it starts
    std::sort (expected.begin(), expected.end(), [&] (auto& a, auto& b) { return key (a) < key (b); });
    EXPECT_EQ (read, expected);
}
} // namespace
