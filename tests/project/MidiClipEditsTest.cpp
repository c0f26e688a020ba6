/*
 * Edits the clips of MIDI tracks (delete, rename, mute, split, duplicate, move) and checks the
 * clips, the notes and the undo history that result. A clip is either stored, as a node under its
 * track's MIDI_CLIPS, or implicit, derived from the notes that lie in a block of 16 beats. A note
 * belongs to the clip its clipId pins it to, and an unpinned note to the clip whose range it falls
 * in. Many tests turn on this difference, since an edit that moves or adds a range must not change
 * which clip another note belongs to. An edit has to be one undo step, and a refused edit must
 * leave no trace.
 */
#include "ClipTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
using namespace cliptest;

struct MidiClipEdits : ::testing::Test
{
    void SetUp() override
    {
        // The track name goes into the names of implicit clips, such as "Keys 1". It is set and
        // settled here so that it does not count as an edit of the test.
        state.getTracks().getTrack (0).setProperty (IDs::name, "Keys", nullptr);
        settle (state);
    }

    // Returns the first note of the track within 1e-9 of the start, or an invalid tree when there
    // is none. The tolerance absorbs rounding in beats that were calculated.
    juce::ValueTree noteAt (int track, double start) const
    {
        for (const auto& note : notesOfTrack (state, track))
            if (std::abs ((double) note[IDs::s] - start) < 1e-9)
                return note;

        return {};
    }

    Project::ProjectState state;
};

// Tells the ids generated for new clips, 32 lower-case hex digits, from ids such as "synth_0_4"
// that implicit clips have.
bool isHexId (const juce::String& id) { return id.length() == 32 && id.containsOnly ("0123456789abcdef"); }

TEST_F (MidiClipEdits, EachEditIsOneNamedStepThatUndoesCompletely)
{
    struct EditCase
    {
        const char* expectedName;
        std::function<bool (Project::ProjectState&)> edit;
    };
    // The id "synth_0_4" holds the track and the block's start divided by four: 16 / 4 = 4, so it
    // means beats 16 to 32 of track 0. The edits all aim at this middle clip, which is not stored
    // yet.
    const EditCase cases[] = {
        { "Delete MIDI Clip",
          [] (Project::ProjectState& s) { return s.getNotes().deleteMidiClip (0, "synth_0_4"); } },
        { "Rename MIDI Clip",
          [] (Project::ProjectState& s) { return s.getNotes().renameMidiClip (0, "synth_0_4", "Chorus"); } },
        { "Mute MIDI Clip",
          [] (Project::ProjectState& s) { return s.getNotes().setMidiClipMuted (0, "synth_0_4", true); } },
        { "Split MIDI Clip",
          [] (Project::ProjectState& s)
          { return s.getNotes().splitMidiClip (0, "synth_0_4", 18.0).isNotEmpty(); } },
        { "Duplicate MIDI Clip",
          [] (Project::ProjectState& s)
          { return s.getNotes().duplicateMidiClip (0, "synth_0_4").isNotEmpty(); } },
        { "Move MIDI Clip",
          [] (Project::ProjectState& s) { return s.getNotes().moveMidiClip (0, "synth_0_4", 2.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedName);
        Project::ProjectState project;
        addNote (project, 0, 1.0);
        // This note lasts from 17 to 19, so the split at 18 has to cut it, and its undo must
        // restore the length as well as remove the rest.
        addNote (project, 0, 17.0, 2.0);
        addNote (project, 0, 33.0);
        settle (project);
        // A deep copy is needed. Plain assignment would share the nodes, and the comparison after
        // the undo would then compare the tree with itself.
        const auto before = project.tree.createCopy();

        ASSERT_TRUE (c.edit (project));
        EXPECT_EQ (project.undoManager.getUndoDescription(), c.expectedName);
        EXPECT_TRUE (project.dirty);
        // An edit of an implicit clip has to store the track's clips first. That write belongs to
        // the same step, which is why one undo must also make all three clips implicit again.
        EXPECT_TRUE (project.getTracks().getTrack (0).getChildWithName (IDs::MIDI_CLIPS).isValid());

        ASSERT_TRUE (project.undoManager.undo());
        EXPECT_FALSE (project.undoManager.canUndo());
        EXPECT_TRUE (project.tree.isEquivalentTo (before));
        expectClips (project.getNotes().getMidiClips (0),
                     { { "synth_0_0", 0.0, 16.0, true },
                       { "synth_0_4", 16.0, 32.0, true },
                       { "synth_0_8", 32.0, 48.0, true } });
    }
}

TEST_F (MidiClipEdits, DeletingOneImplicitClipStoresTheOthers)
{
    addNote (state, 0, 1.0);
    addNote (state, 0, 17.0);
    addNote (state, 0, 33.0);
    settle (state);

    ASSERT_TRUE (state.getNotes().deleteMidiClip (0, "synth_0_4"));
    const auto clips = state.getNotes().getMidiClips (0);
    expectClips (clips, { { "synth_0_0", 0.0, 16.0, false }, { "synth_0_8", 32.0, 48.0, false } });
    // The names are fixed before the clip is removed, so the third block stays "Keys 3" and does
    // not move up to "Keys 2".
    EXPECT_EQ (clips[0].name, "Keys 1");
    EXPECT_EQ (clips[1].name, "Keys 3");
    EXPECT_EQ (notesOfTrack (state, 0).size(), 2u);
    EXPECT_FALSE (noteAt (0, 17.0).isValid());

    // Stored clips keep their ranges: a new note in the emptied block makes a fresh implicit clip
    // with the old id, and a note in a stored range joins that clip.
    addNote (state, 0, 20.0);
    // Beat 40 lies in the stored range from 32 to 48, so it adds no clip. Beat 20 is covered by no
    // stored range and brings back block 16 to 32, listed after the stored clips.
    addNote (state, 0, 40.0);
    expectClips (state.getNotes().getMidiClips (0),
                 { { "synth_0_0", 0.0, 16.0, false },
                   { "synth_0_8", 32.0, 48.0, false },
                   { "synth_0_4", 16.0, 32.0, true } });
}

TEST_F (MidiClipEdits, DeleteTakesPinnedAndUnpinnedNotesButNotOthersPins)
{
    addStoredClip (state, 0, "verse", 0.0, 8.0);
    addStoredClip (state, 0, "hook", 8.0, 16.0);
    addNote (state, 0, 2.0);
    // This note lies in the range of "hook" but is pinned to "verse", so it goes with "verse". The
    // next one is the reverse: it lies inside "verse" and must survive because it is pinned to
    // "hook". Deleting by range alone would get both wrong.
    addNote (state, 0, 12.0, 1.0, "verse");
    addNote (state, 0, 3.0, 1.0, "hook");
    addNote (state, 1, 2.0);
    settle (state);

    ASSERT_TRUE (state.getNotes().deleteMidiClip (0, "verse"));
    const auto left = notesOfTrack (state, 0);
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0][IDs::clipId].toString(), "hook");
    EXPECT_EQ (notesOfTrack (state, 1).size(), 1u);
    expectClips (state.getNotes().getMidiClips (0), { { "hook", 8.0, 16.0, false } });
}

TEST_F (MidiClipEdits, SplitCutsTheClipAndItsNotes)
{
    // The colour is written as a 64-bit integer because 0xff112233 does not fit into a signed
    // 32-bit one.
    addStoredClip (state, 0, "verse", 0.0, 16.0).setProperty (IDs::colour, (juce::int64) 0xff112233, nullptr);
    addStoredClip (state, 0, "after", 16.0, 20.0);
    addNote (state, 0, 2.0, 4.0);
    addNote (state, 0, 3.0, 1.0);
    addNote (state, 0, 4.0, 1.0);
    settle (state);

    // With the cut at beat 4, the note from 2 to 6 is divided in two, the one from 3 to 4 ends
    // exactly at the cut and stays whole, and the one starting at 4 belongs to the right side.
    const auto rightId = state.getNotes().splitMidiClip (0, "verse", 4.0);
    ASSERT_TRUE (isHexId (rightId));

    const auto clipsNode = state.getTracks().getTrack (0).getChildWithName (IDs::MIDI_CLIPS);
    ASSERT_EQ (clipsNode.getNumChildren(), 3);
    // The right part is put directly after the left one and not at the end, so "after" moves to
    // the third place. It takes over the name and colour of the clip it was cut from.
    EXPECT_EQ (clipsNode.getChild (1)[IDs::clipId].toString(), rightId);
    EXPECT_EQ (clipsNode.getChild (1)[IDs::name].toString(), "verse");
    EXPECT_EQ ((juce::int64) clipsNode.getChild (1)[IDs::colour], (juce::int64) 0xff112233);
    expectClips (state.getNotes().getMidiClips (0),
                 { { "verse", 0.0, 4.0, false },
                   { rightId.toRawUTF8(), 4.0, 16.0, false },
                   { "after", 16.0, 20.0, false } });

    struct NoteExpectation
    {
        double start, length;
        juce::String clip;
    };
    // The list follows the order of the nodes. The rest of the cut note, from 4 to 6, is a new
    // node and so comes last, behind the existing note that also starts at 4. Every note is now
    // pinned to its side.
    const NoteExpectation expected[] = {
        { 2.0, 2.0, "verse" },
        { 3.0, 1.0, "verse" },
        { 4.0, 1.0, rightId },
        { 4.0, 2.0, rightId },
    };
    const auto notes = notesOfTrack (state, 0);
    ASSERT_EQ (notes.size(), 4u);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ ((double) notes[i][IDs::s], expected[i].start);
        EXPECT_DOUBLE_EQ ((double) notes[i][IDs::l], expected[i].length);
        EXPECT_EQ (notes[i][IDs::clipId].toString(), expected[i].clip);
    }
}

TEST_F (MidiClipEdits, SplitKeepsOnlyRestsLongEnoughToHear)
{
    struct CutCase
    {
        double start, length;
        double keptLength;
        double restLength; // 0: no copy
    };
    // The cut is at beat 4. A length of 1.02 leaves a rest of 0.02, which is dropped, while 1.04
    // leaves 0.04, which becomes a note. In the last row the left part would be 0.01 long and is
    // raised to 0.03125, and the right part of 0.01 is dropped.
    const CutCase cases[] = {
        { 3.0, 1.02, 1.0, 0.0 },
        { 3.0, 1.04, 1.0, 0.04 },
        { 3.99, 0.02, 0.03125, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        Project::ProjectState project;
        addStoredClip (project, 0, "verse", 0.0, 16.0);
        // The handle refers to the node in the project, so its length can be read after the split
        // without searching for the note.
        auto note = addNote (project, 0, c.start, c.length);
        const auto rightId = project.getNotes().splitMidiClip (0, "verse", 4.0);
        ASSERT_TRUE (rightId.isNotEmpty());

        EXPECT_NEAR ((double) note[IDs::l], c.keptLength, 1e-9);
        const auto notes = notesOfTrack (project, 0);
        ASSERT_EQ (notes.size(), c.restLength > 0.0 ? 2u : 1u);

        if (c.restLength > 0.0)
        {
            EXPECT_DOUBLE_EQ ((double) notes[1][IDs::s], 4.0);
            EXPECT_NEAR ((double) notes[1][IDs::l], c.restLength, 1e-9);
            EXPECT_EQ (notes[1][IDs::clipId].toString(), rightId);
        }
    }
}

TEST_F (MidiClipEdits, RefusedEditsRecordNothing)
{
    addStoredClip (state, 0, "verse", 0.0, 16.0, true);
    addStoredClip (state, 0, "tiny", 20.0, 20.25);
    addNote (state, 0, 1.0);
    // This gives track 1 an implicit clip "synth_1_0", which the last row tries to delete by way
    // of track 0.
    addNote (state, 1, 3.0);
    state.getTracks().getTrack (2).setProperty (IDs::trackType, "audio", nullptr);
    settle (state);
    const auto before = state.tree.createCopy();

    struct RefusalCase
    {
        const char* label;
        std::function<bool (Project::ProjectState&)> edit;
    };
    // "verse" starts at beat 0, so a move by -3 is limited to no movement at all and counts as
    // refused. The values that are no finite numbers have to be turned away before any limit is
    // applied, since a comparison with NaN is false either way.
    const RefusalCase cases[] = {
        { "split 0.05 after the start",
          [] (auto& s) { return s.getNotes().splitMidiClip (0, "verse", 0.05).isNotEmpty(); } },
        { "split 0.05 before the end",
          [] (auto& s) { return s.getNotes().splitMidiClip (0, "verse", 15.95).isNotEmpty(); } },
        { "split outside",
          [] (auto& s) { return s.getNotes().splitMidiClip (0, "verse", 17.0).isNotEmpty(); } },
        { "split at no number",
          [] (auto& s) { return s.getNotes().splitMidiClip (0, "verse", std::nan ("")).isNotEmpty(); } },
        { "move by almost nothing", [] (auto& s) { return s.getNotes().moveMidiClip (0, "verse", 1.0e-7); } },
        { "move left of beat 0", [] (auto& s) { return s.getNotes().moveMidiClip (0, "verse", -3.0); } },
        { "move by no number",
          [] (auto& s) { return s.getNotes().moveMidiClip (0, "tiny", std::nan ("")); } },
        { "move by infinity", [] (auto& s) { return s.getNotes().moveMidiClip (0, "tiny", HUGE_VAL); } },
        { "rename to spaces", [] (auto& s) { return s.getNotes().renameMidiClip (0, "verse", "   "); } },
        { "negative track", [] (auto& s) { return s.getNotes().deleteMidiClip (-1, "verse"); } },
        { "empty id", [] (auto& s) { return s.getNotes().deleteMidiClip (0, ""); } },
        { "unknown id", [] (auto& s) { return s.getNotes().setMidiClipMuted (0, "gone", false); } },
        { "missing track",
          [] (auto& s) { return s.getNotes().duplicateMidiClip (12, "synth_12_0").isNotEmpty(); } },
        { "audio track", [] (auto& s) { return s.getNotes().moveMidiClip (2, "synth_2_0", 4.0); } },
        { "implicit clip of another track",
          [] (auto& s) { return s.getNotes().deleteMidiClip (0, "synth_1_0"); } },
    };

    // All rows run on the same project, so each refusal is also checked against whatever the rows
    // before it might have left behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (c.edit (state));
        EXPECT_FALSE (state.undoManager.canUndo());
        EXPECT_FALSE (state.dirty);
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
    }

    // Muting a muted clip is no failure, and records nothing either.
    EXPECT_TRUE (state.getNotes().setMidiClipMuted (0, "verse", true));
    EXPECT_FALSE (state.undoManager.canUndo());

    // The only note in this block lies inside the stored "verse", so there is no implicit clip
    // "synth_0_0" to store and the call fails. For "verse" the node exists already, so it succeeds
    // without recording a step.
    EXPECT_FALSE (state.getNotes().ensureMidiClipNode (0, "synth_0_0", &state.undoManager));
    EXPECT_TRUE (state.getNotes().ensureMidiClipNode (0, "verse", &state.undoManager));
    EXPECT_FALSE (state.undoManager.canUndo());

    // A distance of 0.07 from the start is accepted where 0.05 was refused, so the smallest part a
    // split may leave lies between the two.
    EXPECT_TRUE (state.getNotes().splitMidiClip (0, "verse", 0.07).isNotEmpty());
}

TEST_F (MidiClipEdits, RenameAndMute)
{
    addNote (state, 0, 1.0);
    settle (state);

    // The name is trimmed before it is stored, and the clip keeps its implicit id once it has
    // become a stored one.
    ASSERT_TRUE (state.getNotes().renameMidiClip (0, "synth_0_0", "  Verse  "));
    EXPECT_EQ (state.getNotes().findMidiClip (0, "synth_0_0")[IDs::name].toString(), "Verse");
    // Giving the name the clip already has is reported as success, unlike a name made only of
    // spaces.
    EXPECT_TRUE (state.getNotes().renameMidiClip (0, "synth_0_0", "Verse"));

    ASSERT_TRUE (state.getNotes().setMidiClipMuted (0, "synth_0_0", true));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Mute MIDI Clip");
    EXPECT_TRUE (state.getNotes().isBeatInMutedMidiClip (0, 1.0, {}));

    ASSERT_TRUE (state.getNotes().setMidiClipMuted (0, "synth_0_0", false));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Unmute MIDI Clip");
    EXPECT_FALSE (state.getNotes().isBeatInMutedMidiClip (0, 1.0, {}));
    // Renaming and muting change no range, so the note needs no pin and stays as it was.
    EXPECT_EQ (notesOfTrack (state, 0).at (0)[IDs::clipId].toString(), "");
}

TEST_F (MidiClipEdits, DuplicatePlacesACopyRightAfterTheClip)
{
    auto source = addStoredClip (state, 0, "verse", 8.0, 12.0);
    source.setProperty (IDs::colour, (juce::int64) 0xff445566, nullptr);
    addStoredClip (state, 0, "hook", 20.0, 24.0);
    addNote (state, 0, 9.0);
    // This note lies far outside the clip but is pinned to it, so it has to be copied as well.
    addNote (state, 0, 30.0, 1.0, "verse");
    settle (state);

    const auto copyId = state.getNotes().duplicateMidiClip (0, "verse");
    ASSERT_TRUE (isHexId (copyId));

    const auto clipsNode = state.getTracks().getTrack (0).getChildWithName (IDs::MIDI_CLIPS);
    // Unlike the right part of a split, a copy is added at the end of the list, behind "hook".
    const auto copy = clipsNode.getChild (clipsNode.getNumChildren() - 1);
    EXPECT_EQ (copy[IDs::clipId].toString(), copyId);
    // The copy starts where the source ends: 8 to 12 becomes 12 to 16. Its notes shift by the same
    // 4 beats, from 9 to 13 and from 30 to 34.
    EXPECT_EQ ((double) copy[IDs::startBeats], 12.0);
    EXPECT_EQ ((double) copy[IDs::endBeats], 16.0);
    EXPECT_EQ (copy[IDs::name].toString(), "verse");
    EXPECT_EQ ((juce::int64) copy[IDs::colour], (juce::int64) 0xff445566);

    const auto clips = state.getNotes().getMidiClips (0);
    const auto notes = notesOfTrack (state, 0);
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (Project::resolveNoteClipId (notes[0], clips), "verse");
    // The source's loose note is pinned to "verse" by the edit, so that the new range beside it
    // cannot claim it.
    EXPECT_EQ (notes[0][IDs::clipId].toString(), "verse");
    EXPECT_DOUBLE_EQ ((double) notes[2][IDs::s], 13.0);
    EXPECT_DOUBLE_EQ ((double) notes[3][IDs::s], 34.0);
    EXPECT_EQ (notes[2][IDs::clipId].toString(), copyId);
    EXPECT_EQ (notes[3][IDs::clipId].toString(), copyId);
    EXPECT_EQ ((int) notes[2][IDs::v], 100);
}

TEST_F (MidiClipEdits, NewAndMovedClipsNeverTakeOtherClipsNotes)
{
    struct Case
    {
        const char* label;
        std::function<bool (Project::ProjectState&)> edit;
    };
    // The duplicate and the first move both put a clip over 8 to 12, where the loose note at 9
    // lies. The move by -4 puts "hook" over 0 to 4, the range of "verse" with its note at 1.
    const Case cases[] = {
        { "duplicate", [] (auto& s) { return s.getNotes().duplicateMidiClip (0, "hook").isNotEmpty(); } },
        { "move", [] (auto& s) { return s.getNotes().moveMidiClip (0, "hook", 4.0); } },
        { "move back over another stored clip",
          [] (auto& s) { return s.getNotes().moveMidiClip (0, "hook", -4.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Project::ProjectState project;
        addStoredClip (project, 0, "verse", 0.0, 4.0);
        addStoredClip (project, 0, "hook", 4.0, 8.0);
        auto inVerse = addNote (project, 0, 1.0);
        addNote (project, 0, 5.0);
        auto loose = addNote (project, 0, 9.0); // in the implicit clip over 8..16

        ASSERT_TRUE (c.edit (project));
        const auto clips = project.getNotes().getMidiClips (0);
        EXPECT_EQ (Project::resolveNoteClipId (inVerse, clips), "verse");
        // The pin is what keeps the note in place: where two ranges overlap, the range alone could
        // no longer decide between them.
        EXPECT_EQ (inVerse[IDs::clipId].toString(), "verse");
        EXPECT_EQ (Project::resolveNoteClipId (loose, clips), "synth_0_0");
        EXPECT_EQ (loose[IDs::clipId].toString(), "synth_0_0");
        // The implicit clip must still be found under its old id, or the note pinned to it would
        // refer to no clip.
        EXPECT_TRUE (project.getNotes().findMidiClip (0, "synth_0_0").isValid());
    }
}

TEST_F (MidiClipEdits, MoveIsLimitedToBeatZero)
{
    struct MoveCase
    {
        const char* label;
        double clipStart, clipEnd;
        double noteStart;
        double delta;
        double expectedShift;
    };
    // A move to the left stops when the clip or its earliest note reaches beat 0. Asked for -5, a
    // clip starting at 2 moves by -2, but with a pinned note at 1 it moves only by -1. The last
    // clip is 0.1 long; moved from 2 to 3 it would end at 3.1, and its end is raised to 3.25.
    const MoveCase cases[] = {
        { "limited by the clip", 2.0, 6.0, 3.0, -5.0, -2.0 },
        { "limited by a pinned note", 2.0, 6.0, 1.0, -5.0, -1.0 },
        { "to the right", 2.0, 6.0, 3.0, 2.5, 2.5 },
        { "short clip grows", 2.0, 2.1, 2.0, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Project::ProjectState project;
        addStoredClip (project, 0, "verse", c.clipStart, c.clipEnd);
        auto note = addNote (project, 0, c.noteStart, 0.5, "verse");
        // The offset of 0.05 keeps this unpinned note inside even the clip that is 0.1 long, so it
        // has to move along in every row and be pinned afterwards.
        auto loose = addNote (project, 0, c.clipStart + 0.05);

        ASSERT_TRUE (project.getNotes().moveMidiClip (0, "verse", c.delta));
        const auto clip = project.getNotes().findMidiClip (0, "verse");
        const double newStart = c.clipStart + c.expectedShift;
        EXPECT_NEAR ((double) clip[IDs::startBeats], newStart, 1e-9);
        // A moved clip is at least 0.25 beats long; a longer one keeps its length.
        EXPECT_NEAR ((double) clip[IDs::endBeats],
                     juce::jmax (c.clipEnd + c.expectedShift, newStart + 0.25),
                     1e-9);
        EXPECT_NEAR ((double) note[IDs::s], c.noteStart + c.expectedShift, 1e-9);
        EXPECT_NEAR ((double) loose[IDs::s], c.clipStart + 0.05 + c.expectedShift, 1e-9);
        EXPECT_EQ (loose[IDs::clipId].toString(), "verse");
    }
}

TEST_F (MidiClipEdits, MoveLeftNeverPushesANoteBeforeZeroToTheRight)
{
    // A note pinned to the clip already lies before beat 0; a move to the left must not turn into a
    // move to the right.
    addStoredClip (state, 0, "verse", 2.0, 6.0);
    auto early = addNote (state, 0, -3.0, 0.5, "verse");
    settle (state);

    // Bringing the note at -3 up to beat 0 would take a shift of +3, so a limit applied blindly
    // would send the clip to the right. The move is refused instead.
    EXPECT_FALSE (state.getNotes().moveMidiClip (0, "verse", -1.0));
    EXPECT_DOUBLE_EQ ((double) state.getNotes().findMidiClip (0, "verse")[IDs::startBeats], 2.0);
    EXPECT_FALSE (state.undoManager.canUndo());

    ASSERT_TRUE (state.getNotes().moveMidiClip (0, "verse", 1.0));
    EXPECT_DOUBLE_EQ ((double) state.getNotes().findMidiClip (0, "verse")[IDs::startBeats], 3.0);
    // The clip moves by 1, from 2 to 3, but the same shift would leave the note at -2. Its start
    // is held at 0 or later instead.
    EXPECT_GE ((double) early[IDs::s], 0.0);
}
} // namespace
