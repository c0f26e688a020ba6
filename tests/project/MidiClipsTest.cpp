/*
 * Checks how the clips of a note track are worked out from its stored clip nodes and its loose
 * notes, and which clip a note or beat then belongs to. Most tests write notes and clip nodes
 * straight into a project, read the track's list back through getNotes() and compare it whole,
 * order included: stored clips first, then implicit ones. Membership is resolved against such a
 * list, which is a snapshot, so notes added later do not change it. Other tests hold two routes to
 * the same answer against each other: a sliced read and a whole read, a reopened project and the
 * saved one, the index and the plain walk.
 */
#include "ClipTestSupport.h"

#include "project/MidiClipRead.h"
#include "project/NoteClipIndex.h"
#include "support/TestSupport.h"

namespace
{
using namespace cliptest;

// GoogleTest builds a new fixture for each test, so notes and clips added in one test are not seen
// by another.
struct MidiClips : ::testing::Test
{
    void SetUp() override
    {
        // The implicit clip names expected for track 1, such as "Keys 1", are built from this
        // name.
        state.getTracks().getTrack (1).setProperty (IDs::name, "Keys", nullptr);
        settle (state);
    }

    Project::ProjectState state;
};

TEST_F (MidiClips, LooseNotesFormSixteenBeatImplicitClips)
{
    const auto first = addNote (state, 1, 0.0);
    const auto second = addNote (state, 1, 5.0);
    const auto third = addNote (state, 1, 17.5);
    addNote (state, 2, 40.0); // another track's note makes no clip here

    const auto clips = state.getNotes().getMidiClips (1);
    // Blocks start at multiples of 16 beats, and the last number of an id is the block's start
    // divided by 4: the note at 17.5 lies in 16..32, so its clip is synth_1_4. The notes at 0 and
    // 5 share one block and so one clip.
    expectClips (clips, { { "synth_1_0", 0.0, 16.0, true }, { "synth_1_4", 16.0, 32.0, true } });
    EXPECT_EQ (clips[0].name, "Keys 1");
    // The number in a name counts blocks from 1, unlike the one in the id: block 16..32 is the
    // second, hence "Keys 2" beside synth_1_4.
    EXPECT_EQ (clips[1].name, "Keys 2");
    EXPECT_FALSE (clips[0].muted);
    EXPECT_EQ (clips[0].colour, 0u);

    EXPECT_EQ (Project::resolveNoteClipId (first, clips), "synth_1_0");
    EXPECT_EQ (Project::resolveNoteClipId (second, clips), "synth_1_0");
    EXPECT_EQ (Project::resolveNoteClipId (third, clips), "synth_1_4");
    EXPECT_TRUE (Project::noteBelongsToMidiClip (third, "synth_1_4", clips));
    // Without a clip id the answer is false, even though this note does lie in a listed clip.
    EXPECT_FALSE (Project::noteBelongsToMidiClip (third, {}, clips));
}

TEST_F (MidiClips, StoredClipsComeFirstAndCutTheBlocksAroundThem)
{
    // This clip splits block 0..16 into 0..4 and 8..16. The first piece keeps the plain block id
    // and the next one gets the suffix _1, which keeps the ids distinct, while both keep the
    // block's name "Keys 1".
    addStoredClip (state, 1, "verse", 4.0, 8.0);
    addNote (state, 1, 1.0);
    const auto inside = addNote (state, 1, 6.0);
    addNote (state, 1, 10.0);

    const auto clips = state.getNotes().getMidiClips (1);
    expectClips (clips,
                 { { "verse", 4.0, 8.0, false },
                   { "synth_1_0", 0.0, 4.0, true },
                   { "synth_1_0_1", 8.0, 16.0, true } });
    EXPECT_EQ (clips[1].name, "Keys 1");
    EXPECT_EQ (clips[2].name, "Keys 1");
    EXPECT_EQ (Project::resolveNoteClipId (inside, clips), "verse");
}

TEST_F (MidiClips, LaterBlocksNumberTheirPiecesAndShortPiecesAreWidened)
{
    // Block 32..48 of track 2, cut by a stored clip at 36..40.
    addStoredClip (state, 2, "hook", 36.0, 40.0);
    // The later note is added first on purpose: pieces are numbered by their place in the block,
    // not by the order of the notes, so 32..36 still gets the id without a suffix.
    addNote (state, 2, 41.0);
    addNote (state, 2, 33.0);
    expectClips (state.getNotes().getMidiClips (2),
                 { { "hook", 36.0, 40.0, false },
                   { "synth_2_8", 32.0, 36.0, true },
                   { "synth_2_8_1", 40.0, 48.0, true } });

    // A free piece of 0.1 beats between two stored clips still gives a clip of 0.25 beats.
    addStoredClip (state, 3, "a", 0.0, 4.0);
    // The free piece is 4.0..4.1. Widened to 4.25 it overlaps this clip's start, which the list
    // allows; the stored clip is not moved or cut.
    addStoredClip (state, 3, "b", 4.1, 16.0);
    addNote (state, 3, 4.05);
    expectClips (state.getNotes().getMidiClips (3),
                 { { "a", 0.0, 4.0, false }, { "b", 4.1, 16.0, false }, { "synth_3_0", 4.0, 4.25, true } });
}

TEST_F (MidiClips, StoredClipNodesAreReadWithTheirLimits)
{
    // Start and end are vars so that a case can hold a number, text or nothing at all; a void end
    // means the property is absent from the node.
    struct RangeCase
    {
        const char* label;
        juce::var start, end;
        double expectedStart, expectedEnd;
    };
    // A start below 0 is raised to 0. A missing end becomes start + 16, so 3 gives 19. An end less
    // than 0.25 after the start is pushed out, so 3..3.1 gives 3..3.25. Text is read as a number.
    const RangeCase cases[] = {
        { "negative start", -2.0, 6.0, 0.0, 6.0 },
        { "no end", 3.0, {}, 3.0, 19.0 },
        { "end too close", 3.0, 3.1, 3.0, 3.25 },
        { "text from a file", "2.5", "8", 2.5, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new project per case keeps the list at a single clip.
        Project::ProjectState project;
        auto clip = addStoredClip (project, 0, "c", 0.0, 1.0);
        clip.setProperty (IDs::startBeats, c.start, nullptr);

        // Removing the property differs from setting it to a void value, which would leave it
        // present on the node.
        if (c.end.isVoid())
            clip.removeProperty (IDs::endBeats, nullptr);
        else
            clip.setProperty (IDs::endBeats, c.end, nullptr);

        expectClips (project.getNotes().getMidiClips (0), { { "c", c.expectedStart, c.expectedEnd, false } });
    }

    // The colour is the low 32 bits of a 64-bit value; a clip without an id is not listed and its
    // notes fall into an implicit clip.
    addStoredClip (state, 0, "coloured", 0.0, 4.0)
        .setProperty (IDs::colour, (juce::int64) 0x1ff00ff00, nullptr);
    // This clip is muted as well as lacking an id. As it is not listed, it neither cuts the
    // implicit clip at 8 nor mutes beat 9, which the last check of this test confirms.
    addStoredClip (state, 0, "", 8.0, 12.0, true);
    addNote (state, 0, 9.0);
    const auto clips = state.getNotes().getMidiClips (0);
    expectClips (clips, { { "coloured", 0.0, 4.0, false }, { "synth_0_0", 4.0, 16.0, true } });
    EXPECT_EQ (clips[0].colour, 0xff00ff00u);
    EXPECT_FALSE (state.getNotes().isBeatInMutedMidiClip (0, 9.0, {}));
}

TEST_F (MidiClips, NoteMembership)
{
    addStoredClip (state, 1, "early", 0.0, 8.0);
    addStoredClip (state, 1, "late", 4.0, 12.0);
    addStoredClip (state, 1, "next", 12.0, 16.0);
    // Read once, before any note exists. Read again after the cases below, the list would also
    // hold implicit clips, for example one for the note at 16.0, and "after every clip" would no
    // longer be true.
    const auto clips = state.getNotes().getMidiClips (1);

    struct MembershipCase
    {
        const char* label;
        double start;
        const char* pin;
        const char* expected;
    };
    // A pin to a listed clip wins over position, and an unknown pin is ignored. By position, a
    // clip holds its start but not its end, so 12.0 belongs to "next" and not to "late". A start a
    // tiny rounding error before a clip counts as inside it: 12.0 - 5.0e-7 is still below the end
    // of "late", yet goes to "next".
    const MembershipCase cases[] = {
        { "pinned outside its clip", 14.0, "early", "early" },
        { "pinned to an unknown id falls back to position", 2.0, "gone", "early" },
        { "overlap goes to the later clip", 6.0, "", "late" },
        { "exactly at a clip's end", 12.0, "", "next" },
        { "just before a clip's start", 12.0 - 5.0e-7, "", "next" },
        { "before every clip", -1.0, "", "" },
        { "after every clip", 16.0, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto note = addNote (state, 1, c.start, 1.0, c.pin);
        EXPECT_EQ (Project::resolveNoteClipId (note, clips), juce::String (c.expected));
    }

    // A tree of another type than a note resolves to no clip, and so does a real note when the
    // clip list is empty.
    EXPECT_EQ (Project::resolveNoteClipId (juce::ValueTree (IDs::MIDI_CLIP), clips), "");
    EXPECT_EQ (Project::resolveNoteClipId (addNote (state, 1, 1.0), {}), "");
}

TEST_F (MidiClips, ImplicitClipNames)
{
    juce::ValueTree bass (IDs::TRACK);
    bass.setProperty (IDs::name, "  Bass ", nullptr);
    juce::ValueTree blank (IDs::TRACK);
    blank.setProperty (IDs::name, "   ", nullptr);

    // The name is trimmed, and a blank or missing one becomes "Track" and the index plus one. A
    // block number below 1 is raised to 1, so index 6 with number 0 gives "Track 7 1".
    EXPECT_EQ (Project::makeImplicitMidiClipName (bass, 4, 3), "Bass 3");
    EXPECT_EQ (Project::makeImplicitMidiClipName (blank, 0, 1), "Track 1 1");
    EXPECT_EQ (Project::makeImplicitMidiClipName ({}, 6, 0), "Track 7 1");

    state.getTracks().getTrack (2).setProperty (IDs::name, " ", nullptr);
    addNote (state, 2, 20.0);
    // The note at 20.0 lies in the second block, 16..32, so the fallback name "Track 3" is
    // followed by 2.
    EXPECT_EQ (state.getNotes().getMidiClips (2).at (0).name, "Track 3 2");
}

TEST_F (MidiClips, ListIsEmptyForMissingNegativeAndAudioTracks)
{
    addNote (state, -1, 0.0);
    addNote (state, 9, 0.0);
    state.getTracks().getTrack (3).setProperty (IDs::trackType, "audio", nullptr);
    addNote (state, 3, 0.0);

    for (int index : { -1, 9, 3 })
    {
        SCOPED_TRACE (index);
        EXPECT_TRUE (state.getNotes().getMidiClips (index).empty());
        // The id asked for is the one a note at beat 0 would give on an ordinary track, so a
        // lookup that skipped the track check would find a clip here.
        EXPECT_FALSE (
            state.getNotes().findMidiClip (index, "synth_" + juce::String (index) + "_0").isValid());
    }

    EXPECT_FALSE (Project::getOrCreateMidiClipsNode (state.getTracks().getTrack (3), nullptr).isValid());
    // The refused call must also leave the tree as it was, with no empty clips node on the audio
    // track.
    EXPECT_FALSE (state.getTracks().getTrack (3).getChildWithName (IDs::MIDI_CLIPS).isValid());
}

// A track too big for one message reads its clips a slice at a time: whatever the slices, the read
// ends with the clips the whole read gives, stored and implicit, in the same order.
TEST_F (MidiClips, AClipReadASliceAtATimeEndsWithTheClipsOfTheWholeRead)
{
    addStoredClip (state, 1, "verse", 4.0, 8.0);
    addStoredClip (state, 1, "hook", 36.0, 40.0);
    // Out of time order, pinned, inside and around the stored clips, over many blocks.
    for (const double start : { 70.0, 1.0, 6.0, 41.0, 10.0, 33.0, 100.5, 17.0, 2.0, 38.0, 64.0, 90.0 })
        addNote (state, 1, start);
    addNote (state, 1, 50.0, 1.0, "verse");
    addNote (state, 2, 3.0); // another track's note among them
    state.getTracks().getTrack (3).setProperty (IDs::trackType, "audio", nullptr);
    addNote (state, 3, 0.0);

    // ValueTree copies are handles to the same nodes, so this list holds the project's own notes,
    // in tree order and from all tracks.
    const auto everyNote = [this]
    {
        std::vector<juce::ValueTree> all;

        for (const auto& note : state.tree.getChildWithName (IDs::NOTES))
            all.push_back (note);

        return all;
    }();

    // Track 1 holds many notes and two stored clips, track 2 one note; 3 is audio, 9 missing.
    for (const int track : { 1, 2, 3, 9 })
    {
        const auto whole = state.getNotes().getMidiClips (track);
        const auto ownNotes = notesOfTrack (state, track);
        expectSameClips (state.getNotes().getMidiClips (track, ownNotes), whole);

        // With the full list the read has to pick out its own track's notes itself; with the
        // filtered one there is nothing to skip. Both must end in the same clips.
        for (const auto* notes : { &ownNotes, &everyNote })
            for (const int slice : { 1, 2, 5, 1000 })
            {
                SCOPED_TRACE (juce::String (track) + (notes == &ownNotes ? " own notes" : " every note") + " by "
                              + juce::String (slice));
                auto read = state.getNotes().beginMidiClipRead (track);
                // Starts at 1 because the call that returns true ends the loop without running its
                // body.
                size_t calls = 1;

                while (! read.readSome (*notes, slice))
                    ++calls;

                // The expected count is the number of notes divided by the slice, rounded up: the
                // 15 notes of the full list by 2 take (15 + 1) / 2 = 8 calls. The call that takes
                // the last note already returns true, so 15 by 5 takes 3 calls and not 4. An empty
                // list still needs one call.
                EXPECT_EQ (calls, juce::jmax ((size_t) 1, (notes->size() + (size_t) slice - 1) / (size_t) slice));
                expectSameClips (read.finish(), whole);
            }
    }

    // Blocks 0 and 32 give two pieces each, and blocks 16, 64, 80 and 96 one each. The note at 50
    // gives none for block 48 because it is pinned to "verse".
    EXPECT_EQ (state.getNotes().getMidiClips (1).size(),
               10u); // two stored, eight implicit (blocks 0 and 32 cut in two)
}

TEST_F (MidiClips, MutedClipTest)
{
    addStoredClip (state, 1, "muted", 0.0, 4.0, true);
    addStoredClip (state, 1, "open", 8.0, 12.0);

    struct MuteCase
    {
        const char* label;
        double beat;
        const char* pin;
        bool expected;
    };
    // Muting follows the same rule as membership: a known pin decides, whatever the beat, and
    // otherwise position does. Beat 2.0 pinned to "open" is therefore heard although it lies in
    // the muted range 0..4.
    const MuteCase cases[] = {
        { "pinned to the muted clip, far away", 30.0, "muted", true },
        { "unpinned inside the muted clip", 2.0, "", true },
        { "pinned elsewhere while inside the muted range", 2.0, "open", false },
        { "inside the open clip", 9.0, "", false },
        { "in no clip", 6.0, "", false },
        { "pinned to an unknown clip inside the muted range", 1.0, "gone", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (state.getNotes().isBeatInMutedMidiClip (1, c.beat, c.pin), c.expected);
    }

    addStoredClip (state, 2, "quiet", 0.0, 4.0);
    // A stored clip that is not muted gives false, as do the track indices -1 and 7 below.
    EXPECT_FALSE (state.getNotes().isBeatInMutedMidiClip (2, 1.0, {}));
    EXPECT_FALSE (state.getNotes().isBeatInMutedMidiClip (-1, 1.0, {}));
    EXPECT_FALSE (state.getNotes().isBeatInMutedMidiClip (7, 1.0, {}));
}

TEST_F (MidiClips, NotePrimitivesRecordIntoTheCallersTransaction)
{
    state.undoManager.beginNewTransaction ("Add Note");
    state.getNotes().addNote (64, 2.5, 0.5, 90, 1);
    const auto note = state.tree.getChildWithName (IDs::NOTES).getChild (0);
    // Asserted rather than expected because the loop below reads the properties by position. Five
    // also means that a new note carries no clip pin.
    ASSERT_EQ (note.getNumProperties(), 5);

    const juce::Identifier order[] = { IDs::n, IDs::s, IDs::l, IDs::v, IDs::c };
    // The order matters as well as the values: a ValueTree written as XML lists its attributes in
    // this order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (note.getPropertyName (i), order[i]);

    EXPECT_EQ ((int) note[IDs::n], 64);
    EXPECT_EQ ((double) note[IDs::s], 2.5);
    // The description is still the caller's, so adding the note has not opened a transaction of
    // its own.
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Add Note");
    EXPECT_TRUE (state.dirty);

    state.undoManager.beginNewTransaction ("Move Note");
    state.getNotes().moveNote (note, 3.0, 65);
    // Move and resize share one transaction, so the single undo below has to bring back both the
    // start of 2.5 and the length of 0.5.
    state.getNotes().resizeNote (note, 2.0);
    EXPECT_EQ ((int) note[IDs::n], 65);
    EXPECT_EQ ((double) note[IDs::l], 2.0);

    state.undoManager.undo();
    EXPECT_EQ ((double) note[IDs::s], 2.5);
    EXPECT_EQ ((double) note[IDs::l], 0.5);

    // This note was never in the project. Deleting it along with a real one must pass over it and
    // still remove the real one.
    const juce::ValueTree stray (IDs::NOTE);
    state.undoManager.beginNewTransaction ("Delete Notes");
    state.getNotes().deleteNotes ({ note, stray });
    EXPECT_EQ (state.tree.getChildWithName (IDs::NOTES).getNumChildren(), 0);
    state.undoManager.undo();
    EXPECT_EQ (state.tree.getChildWithName (IDs::NOTES).getNumChildren(), 1);

    // Removed without the undo manager and then settled, so that the final dirty check sees only
    // the three calls that follow. With no notes node these must neither create one nor mark the
    // project as changed.
    state.tree.removeChild (state.tree.getChildWithName (IDs::NOTES), nullptr);
    settle (state);
    state.getNotes().addNote (60, 0.0, 1.0, 100, 0);
    state.getNotes().moveNote ({}, 1.0, 61);
    state.getNotes().resizeNote ({}, 1.0);
    EXPECT_FALSE (state.tree.getChildWithName (IDs::NOTES).isValid());
    EXPECT_FALSE (state.dirty);
}

TEST_F (MidiClips, MovingANoteOutOfItsClipDropsThePin)
{
    addStoredClip (state, 1, "verse", 4.0, 8.0);

    struct MoveCase
    {
        const char* label;
        const char* pin;
        double newStart;
        bool keepsPin;
    };
    // Only the new start counts, not the note's end: a one-beat note moved to 7.5 runs to 8.5,
    // past the clip, and keeps its pin. The end itself is outside, so 8.0 drops it. A pin to an
    // implicit id goes even when the note lands where that clip would be, since only a stored clip
    // can keep a pin.
    const MoveCase cases[] = {
        { "within the clip", "verse", 7.5, true },
        { "to the clip's end", "verse", 8.0, false },
        { "before the clip", "verse", 3.0, false },
        { "pinned to no stored clip", "synth_1_0", 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto note = addNote (state, 1, 5.0, 1.0, c.pin);
        // The move writes to the node this handle shares with the project, so the pin can be
        // checked on the same variable.
        state.getNotes().moveNote (note, c.newStart, 61);
        EXPECT_EQ (note.hasProperty (IDs::clipId), c.keepsPin);
    }
}

TEST_F (MidiClips, ClipsReadTheSameAfterTheProjectIsSavedAndOpened)
{
    addStoredClip (state, 1, "verse", 4.0, 8.0, true)
        .setProperty (IDs::colour, (juce::int64) 0xff336699, nullptr);
    addNote (state, 1, 1.0);
    addNote (state, 1, 30.0, 1.0, "verse");

    testsupport::TempFolder folder;
    const auto file = folder.getChildFile ("clips.hxv");
    ASSERT_TRUE (state.getFile().saveToFile (file));

    Project::ProjectState loaded;
    ASSERT_TRUE (loaded.getFile().loadFromFile (file));
    expectSameClips (loaded.getNotes().getMidiClips (1), state.getNotes().getMidiClips (1));

    // Beat 5 is muted by its position in 4..8 and beat 30 only through its pin. Beat 1 lies in the
    // implicit clip before "verse" and stays unmuted.
    EXPECT_TRUE (loaded.getNotes().isBeatInMutedMidiClip (1, 5.0, {}));
    EXPECT_TRUE (loaded.getNotes().isBeatInMutedMidiClip (1, 30.0, "verse"));
    EXPECT_FALSE (loaded.getNotes().isBeatInMutedMidiClip (1, 1.0, {}));
}

// The index must name the very clip the walk names, for every note of a list, at edges and overlaps too.
TEST (NoteClipIndex, NamesTheClipTheWalkNamesForEveryNote)
{
    const auto clip = [] (const char* id, double start, double end, bool implicit)
    {
        Project::MidiClipInfo info;
        info.clipId = id;
        info.startBeats = start;
        info.endBeats = end;
        info.isImplicit = implicit;
        return info;
    };

    const std::vector<Project::MidiClipList> lists {
        {},
        { clip ("a", 0.0, 16.0, true), clip ("b", 16.0, 32.0, true) },
        { clip ("verse", 4.0, 8.0, false), clip ("a", 0.0, 4.0, true), clip ("a_1", 8.0, 16.0, true) },
        // Overlaps of both kinds, a later clip inside an earlier one, an id twice, empty and reversed clips.
        { clip ("x", 2.0, 12.0, false), clip ("y", 6.0, 9.0, false), clip ("x", 10.0, 14.0, false),
          clip ("i", 0.0, 20.0, true), clip ("j", 3.0, 5.0, true), clip ("z", 7.0, 7.0, false),
          clip ("r", 9.0, 3.0, false), clip ("k", 18.0, 30.0, true) },
    };

    // A fixed seed makes the same lists again on the next run, so a failure can be repeated.
    juce::Random random (114);
    std::vector<Project::MidiClipList> all = lists;

    for (int n = 0; n < 60; ++n)
    {
        Project::MidiClipList list;

        // Gives 0 to 8 clips, with c counting down to 0.
        for (int c = random.nextInt (9); --c >= 0;)
        {
            // Half-beat steps over a short range make shared edges and overlaps common. A length
            // of 0 gives an empty clip, and the id "p", used about half the time, gives
            // duplicates.
            const double start = random.nextInt (40) * 0.5;
            list.push_back (clip (random.nextBool() ? "p" : ("c" + juce::String (c)).toRawUTF8(), start,
                                  start + random.nextInt (12) * 0.5, random.nextBool()));
        }

        all.push_back (list);
    }

    for (const auto& clips : all)
    {
        const Project::NoteClipIndex index { clips };
        // A NaN start compares false with everything, -1 lies before all the clips and 40 after
        // them: the furthest end is 32 in the lists above and 19.5 + 5.5 = 25 in the random ones.
        std::vector<double> starts { std::numeric_limits<double>::quiet_NaN(), -1.0, 40.0 };

        for (double beat = -0.5; beat < 34.0; beat += 0.125)
            starts.push_back (beat);

        // Starts a hair to either side of each edge, where the tolerance decides and two ways of
        // searching are most likely to part.
        for (const auto& c : clips)
            for (const auto edge : { c.startBeats, c.endBeats })
                for (const auto slack : { -2.0e-6, -1.0e-6, -0.5e-6, 0.0, 0.5e-6, 1.0e-6 })
                    starts.push_back (edge + slack);

        for (const auto start : starts)
        {
            // Covers ids that some lists hold once, some twice and some not at all, so a pin is
            // tried both where it decides and where position has to.
            for (const juce::String ownId : { "", "x", "verse", "missing", "p", "c3" })
            {
                juce::ValueTree note (IDs::NOTE);
                note.setProperty (IDs::s, start, nullptr);

                if (ownId.isNotEmpty())
                    note.setProperty (IDs::clipId, ownId, nullptr);

                const auto found = index.find (note);
                // The index answers with a position in the list, or -1 for no clip, while the walk
                // answers with an id, so the position is turned into an id before comparing. Two
                // clips with the same id therefore count as equal.
                const auto named = found >= 0 ? clips[(size_t) found].clipId : juce::String();
                ASSERT_EQ (named, Project::resolveNoteClipId (note, clips)) << "start " << start << ", own id " << ownId;
            }
        }
    }

    // A tree that is not a note gives -1, even though the only clip starts at beat 0.
    EXPECT_EQ (Project::NoteClipIndex ({ clip ("a", 0.0, 16.0, true) }).find (juce::ValueTree (IDs::NOTES)), -1);
}
} // namespace
