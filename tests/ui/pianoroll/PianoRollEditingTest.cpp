/*
 * Drives the piano roll with simulated presses, drags, double clicks, pointer moves and keys, and
 * checks what they do to notes, selection, playhead, hover and key preview. Most positions come
 * from xForBeat and yForKey, so the gestures follow the current zoom. Edits land in the project's
 * note tree, where the tests read start, length, pitch and undo text; the roll also holds a note
 * cache, which flushPendingRebuild() brings up to date with the tree. At the starting zoom time 0
 * lies at x 60, a second is 100 px, a beat half a second and a row 12 px; the expected numbers
 * follow from that.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"

namespace IDs = Project::IDs;
using rolltest::RollTest;

namespace
{
// A property the node lacks reads as 0 here, so it shows up as a wrong number and not as an error.
double prop (const juce::ValueTree& node, const juce::Identifier& id) { return node.getProperty (id); }
} // namespace

TEST_F (RollTest, HitTestWidensTheNoteBySixPixelsAndTwoRows)
{
    addNote (60, 1.0, 1.0); // x 110..160, row 321..333
    // The table below uses fixed pixels, so these two checks stop the test if the zoom or scroll
    // puts the note elsewhere.
    ASSERT_EQ (xForBeat (1.0), 110.0f);
    ASSERT_EQ (roll.keyToY (60), 321.0f);

    // The box reaches 6 px sideways and 2 px up and down: x 104 to 166 and y 319 to 335. The
    // paired cases lie one pixel to either side of an edge.
    const struct
    {
        float x, y;
        bool hit;
    } cases[] = {
        { 105.0f, 327.0f, true },  // 5 px left of the start
        { 103.0f, 327.0f, false }, // 7 px left
        { 165.0f, 327.0f, true },  // 5 px right of the end
        { 167.0f, 327.0f, false },
        { 130.0f, 320.0f, true },  // 1 px above the row
        { 130.0f, 318.0f, false }, // 3 px above
        { 130.0f, 334.0f, true },  // 1 px below
        { 130.0f, 336.0f, false },
        { 30.0f, 327.0f, false },  // over the key column
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // The one note has index 0, so a miss has to return some other value.
        EXPECT_EQ (roll.noteAt ({ c.x, c.y }) == 0, c.hit);
    }
}

TEST_F (RollTest, ThePressInTheResizeZoneResizesElseItMoves)
{
    // Widths 16, 40 and 100 px have zones 6, 10 and 14 px.
    const struct
    {
        double lengthBeats;
        float zone;
    } cases[] = { { 0.32, 6.0f }, { 0.8, 10.0f }, { 2.0, 14.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);

        for (const bool inside : { true, false })
        {
            auto node = addNote (60, 1.0, c.lengthBeats);
            const float right = xForBeat (1.0 + c.lengthBeats);
            // In the first case 0.32 beats is 16 px, so the note ends at x 126 and its zone starts
            // at 120: a press at 120.5 resizes, one at 119.5 moves.
            const float x = right - c.zone + (inside ? 0.5f : -0.5f);
            // The edit goes by the distance dragged: 50 px is one beat, added to the length or to
            // the start. Alt turns snapping off, so a length of 0.32 becomes 1.32 even though that
            // is off the grid.
            drag ({ x, yForKey (60) }, { x + 50.0f, yForKey (60) }, juce::ModifierKeys::altModifier);

            EXPECT_NEAR (prop (node, IDs::l), inside ? c.lengthBeats + 1.0 : c.lengthBeats, 1e-9);
            EXPECT_NEAR (prop (node, IDs::s), inside ? 1.0 : 2.0, 1e-9);
            // The next round puts its note on the same spot, so this one must leave both the tree
            // and the roll's cache, or the press could meet the old note.
            project.getNotes().deleteNotes ({ node });
            roll.flushPendingRebuild();
        }
    }
}

TEST_F (RollTest, DoubleClickAddsOneSnappedNoteAsOneUndoStep)
{
    roll.setHorizontalZoom (1.8f); // a beat is 90 px: division 4
    roll.setActiveTrack (2);
    ASSERT_EQ (roll.getGridDivision(), 4);
    // The click uses a raw y, so the roll is asked which key lies there; the new note must get
    // that same key.
    const int key = roll.yToKey (300.0f);

    doubleClick ({ xForBeat (1.3), 300.0f });

    ASSERT_EQ (notesNode().getNumChildren(), 1);
    const auto note = notesNode().getChild (0);
    EXPECT_EQ ((int) note[IDs::n], key);
    // Beat 1.3 goes to the quarter-beat grid, 1.25. The length is a whole beat, not one grid step.
    EXPECT_DOUBLE_EQ (prop (note, IDs::s), 1.25);
    EXPECT_DOUBLE_EQ (prop (note, IDs::l), 1.0);
    EXPECT_EQ ((int) note[IDs::v], 100);
    EXPECT_EQ ((int) note[IDs::c], 2);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Add Note");

    // The cache can lag behind the tree, so it is read after a flush. 1.25 beats at half a second
    // a beat is 0.625 s.
    roll.flushPendingRebuild();
    ASSERT_EQ (roll.getNotes().size(), 1u);
    EXPECT_DOUBLE_EQ (roll.getNotes()[0].startSeconds, 0.625);

    EXPECT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (notesNode().getNumChildren(), 0);
    roll.flushPendingRebuild();
    EXPECT_TRUE (roll.getNotes().empty());
}

TEST_F (RollTest, DoubleClickInTheRulerSeeksAndAddsNothing)
{
    doubleClick ({ 310.0f, 40.0f }); // 2.5 s
    EXPECT_EQ (notesNode().getNumChildren(), 0);
    EXPECT_DOUBLE_EQ (roll.getPlayheadSeconds(), 2.5);
    EXPECT_TRUE (recorder.calls.contains ("playhead 2.500"));

    // A single press far from the playhead does nothing; near it, it grabs the playhead.
    recorder.calls.clear();
    // The playhead now stands at x 310. This press is 20 px away from it, the next one 8 px.
    click ({ 330.0f, 40.0f });
    EXPECT_TRUE (recorder.calls.isEmpty());
    drag ({ 318.0f, 40.0f }, { 360.0f, 40.0f });
    // The playhead goes to the pointer and not by the distance dragged: x 360 is 3.0 s, while 42
    // px added to 2.5 s would give 2.92.
    EXPECT_DOUBLE_EQ (roll.getPlayheadSeconds(), 3.0);
    EXPECT_EQ (recorder.calls[recorder.calls.size() - 1], "playhead 3.000");
}

TEST_F (RollTest, AGroupDragIsOneMoveStepWithEachPitchClampedOnItsOwn)
{
    roll.setRowHeightScale (0.5f); // every key from 21 to 108 fits
    auto high = addNote (107, 1.0, 1.0);
    auto low = addNote (60, 2.0, 1.0);
    click ({ xForBeat (1.5), yForKey (107) });
    click ({ xForBeat (2.5), yForKey (60) }, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (roll.getSelection().size(), 2);

    // 21 rows up and one beat right, in several steps.
    const juce::Point<float> from { xForBeat (2.5), yForKey (60) };
    // A plain press on a note that is already selected keeps the whole selection. If it selected
    // just this note, the high one would stay behind.
    press (from);
    // Each step is 5.25 rows of 6 px, so the moves in between do not match whole rows; the total
    // of 126 px is exactly 21 rows.
    for (int step = 1; step <= 4; ++step)
        dragTo (from + juce::Point<float> (12.5f * step, -31.5f * step));
    release (from + juce::Point<float> (50.0f, -126.0f));

    // 107 + 21 would be 128, so this note stops at 127 while the other gets its full 21 rows. The
    // interval between the two is not kept.
    EXPECT_EQ ((int) high[IDs::n], 127);
    EXPECT_EQ ((int) low[IDs::n], 81);
    EXPECT_DOUBLE_EQ (prop (high, IDs::s), 2.0);
    EXPECT_DOUBLE_EQ (prop (low, IDs::s), 3.0);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Move Note");

    // The echo keeps the cache in step before the tree's rebuild.
    EXPECT_EQ (roll.getNotes()[1].note, 81);
    // Do not flush before reading the cache here: a rebuild from the tree would give the same
    // values and hide a missing echo. Beat 3 is 1.5 s.
    EXPECT_DOUBLE_EQ (roll.getNotes()[1].startSeconds, 1.5);

    // A single undo takes back all the drag steps for both notes.
    EXPECT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ ((int) high[IDs::n], 107);
    EXPECT_EQ ((int) low[IDs::n], 60);
    EXPECT_DOUBLE_EQ (prop (high, IDs::s), 1.0);
    EXPECT_DOUBLE_EQ (prop (low, IDs::s), 2.0);
}

TEST_F (RollTest, MovesSnapUnlessAltAndResizesStopAtTheirFloors)
{
    roll.setHorizontalZoom (1.8f); // division 4
    const float y = yForKey (60);
    const float beat = 90.0f;

    // The note runs from beat 1 to 2. Moved by 0.3 it would start at 1.3, which snaps to 1.25;
    // grown by 0.6 it would be 1.6 long, which snaps to 1.5. Shrinking by 3 beats would pass zero,
    // so the length stops at one grid step, 0.25, or at 0.1 with Alt.
    const struct
    {
        const char* name;
        bool resize, alt;
        float dx;
        double start, length;
    } cases[] = {
        { "snapped move", false, false, 0.3f * beat, 1.25, 1.0 },
        { "free move", false, true, 0.3f * beat, 1.3, 1.0 },
        { "resize to the grid floor", true, false, -3.0f * beat, 1.0, 0.25 },
        { "free resize to its floor", true, true, -3.0f * beat, 1.0, 0.1 },
        { "snapped resize", true, false, 0.6f * beat, 1.0, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto node = addNote (60, c.resize ? 1.0 : 1.0, 1.0);
        // 2 px before the end lies in the resize zone; beat 1.2 is 72 px before it, well outside.
        const float x = c.resize ? xForBeat (2.0) - 2.0f : xForBeat (1.2);
        drag ({ x, y }, { x + c.dx, y }, c.alt ? juce::ModifierKeys::altModifier : 0);
        EXPECT_NEAR (prop (node, IDs::s), c.start, 1e-6);
        EXPECT_NEAR (prop (node, IDs::l), c.length, 1e-6);
        EXPECT_EQ (project.getUndoManager().getUndoDescription(), c.resize ? "Resize Note" : "Move Note");
        project.getNotes().deleteNotes ({ node });
        roll.flushPendingRebuild();
    }
}

TEST_F (RollTest, ShiftClickTogglesAndADeselectedNoteDoesNotDrag)
{
    auto node = addNote (60, 1.0, 1.0);
    const juce::Point<float> at { xForBeat (1.5), yForKey (60) };
    click (at);
    ASSERT_EQ (roll.getSelection().size(), 1);

    // Shift toggles on the press itself, not on the release, so the drag that follows finds no
    // selected note to carry.
    press (at, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (roll.getSelection().isEmpty());
    // A drag that did take hold would move the note two beats and two rows.
    dragTo (at + juce::Point<float> (100.0f, -24.0f), juce::ModifierKeys::shiftModifier);
    release (at + juce::Point<float> (100.0f, -24.0f));
    EXPECT_DOUBLE_EQ (prop (node, IDs::s), 1.0);
    EXPECT_EQ ((int) node[IDs::n], 60);
}

TEST_F (RollTest, LassoSelectsWhatItTouchesAndReplacesTheSelection)
{
    addNote (60, 1.0, 1.0);
    addNote (62, 3.0, 1.0);
    auto far = addNote (64, 8.0, 1.0);

    // A lasso of zero width selects nothing.
    drag ({ xForBeat (0.5), yForKey (66) }, { xForBeat (0.5), yForKey (58) });
    EXPECT_TRUE (roll.getSelection().isEmpty());

    click ({ xForBeat (8.5), yForKey (64) });
    ASSERT_EQ (roll.getSelection().size(), 1);

    // Started with Shift, it still replaces the selection once it moves.
    press ({ xForBeat (0.5), yForKey (63) }, juce::ModifierKeys::shiftModifier);
    // The press alone leaves the old selection as it was; the replacement comes with the first
    // movement.
    EXPECT_EQ (roll.getSelection().size(), 1);
    // The lasso ends at beat 3.2 and covers just the first fifth of the second note, so touching a
    // note is enough to select it.
    dragTo ({ xForBeat (3.2), yForKey (59) }, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (roll.isLassoActive());
    EXPECT_EQ (roll.getSelection().size(), 2);
    EXPECT_FALSE (roll.getSelection().contains (far));
    release ({ xForBeat (3.2), yForKey (59) });
    EXPECT_FALSE (roll.isLassoActive());
    EXPECT_EQ (roll.getSelection().size(), 2);
}

TEST_F (RollTest, DeleteIsTakenOnlyWithASelection)
{
    addNote (60, 1.0, 1.0);
    addNote (62, 2.0, 1.0);

    // A unit test of the roll's own key map: which keys it takes.
    for (const auto key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        EXPECT_FALSE (roll.keyPressed (juce::KeyPress (key)));

    drag ({ xForBeat (0.5), yForKey (64) }, { xForBeat (3.5), yForKey (58) });
    ASSERT_EQ (roll.getSelection().size(), 2);
    // A selection does not make the roll take other keys. Returning false lets JUCE offer the key
    // to the parent component.
    EXPECT_FALSE (roll.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (notesNode().getNumChildren(), 0);
    EXPECT_TRUE (roll.getSelection().isEmpty());
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Delete Notes");

    EXPECT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (notesNode().getNumChildren(), 2);
}

TEST_F (RollTest, TheOverlayEditsAnyTrackAndAddsToTheLastEditedOne)
{
    addNote (60, 1.0, 1.0, 0);
    auto other = addNote (64, 2.0, 1.0, 3);
    // With -1 no single track is active, so a new note has to get its track from elsewhere: the
    // last edit, which the drag below sets to 3.
    roll.setActiveTrack (-1);

    drag ({ xForBeat (2.5), yForKey (64) }, { xForBeat (3.5), yForKey (64) });
    EXPECT_DOUBLE_EQ (prop (other, IDs::s), 3.0);
    EXPECT_EQ (roll.getLastEditTrack(), 3);

    doubleClick ({ xForBeat (6.0), yForKey (67) });
    ASSERT_EQ (notesNode().getNumChildren(), 3);
    // The new note is appended, so it is the third child.
    EXPECT_EQ ((int) notesNode().getChild (2)[IDs::c], 3);
}

TEST_F (RollTest, WithoutAProjectPressesSelectAndEditNothing)
{
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (seq);

    // The project is detached before loading, so the note comes from the file: 480 ticks at 480 to
    // the quarter note, one beat.
    roll.setProjectState (nullptr);
    roll.loadNotesFromMidiFile (file);
    ASSERT_EQ (roll.getNotes().size(), 1u);
    const auto& n = roll.getNotes()[0];
    // 5 px past the start is on the note but clear of its resize zone, so with a project this drag
    // would be a move of three rows.
    const juce::Point<float> at { (float) (roll.timeToX (n.startSeconds) + 5.0f), yForKey (60) };

    drag (at, at + juce::Point<float> (80.0f, -36.0f));
    EXPECT_TRUE (roll.getSelection().isEmpty());
    EXPECT_EQ (roll.getNotes()[0].note, 60);
    doubleClick ({ 600.0f, 300.0f });
    EXPECT_EQ (roll.getNotes().size(), 1u);
    // The fixture's own tree still exists and must stay empty, although the roll no longer uses
    // it.
    EXPECT_TRUE (notesNode().getNumChildren() == 0);
}

TEST_F (RollTest, HoverReportsTheNoteUnderThePointerOnce)
{
    addNote (60, 1.0, 1.0);
    const auto move = [this] (juce::Point<float> p) { roll.mouseMove (event (p, {})); };

    move ({ xForBeat (1.5), yForKey (60) });
    move ({ xForBeat (1.6), yForKey (60) });
    ASSERT_NE (roll.getHoveredNote(), nullptr);
    move ({ xForBeat (5.0), yForKey (60) });
    move ({ xForBeat (1.5), yForKey (60) });
    roll.mouseExit (event ({ 0.0f, 0.0f }, {}));
    // Five events give four calls: the second move stays on the same note and reports nothing, and
    // leaving the roll counts as leaving the note.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "hover 60|hover none|hover 60|hover none");
    EXPECT_EQ (roll.getHoveredNote(), nullptr);
}

TEST_F (RollTest, TheKeyColumnPlaysAKeyWhileHeldAndGlidesAcrossKeys)
{
    // Track 0 gets its slot first; the checks below read bit 0 of the preview mask.
    engine.getSlots().ensureTrackSlot (0, false);
    const juce::Point<float> key60 { 30.0f, yForKey (60) };

    press (key60);
    EXPECT_NE (engine.getAudition().getPreviewMask() & 1u, 0u);
    // The same bit is set for both keys, so this shows that a preview is still held, not which key
    // it plays.
    dragTo ({ 30.0f, yForKey (64) });
    EXPECT_NE (engine.getAudition().getPreviewMask() & 1u, 0u);
    EXPECT_EQ (notesNode().getNumChildren(), 0);
    release ({ 30.0f, yForKey (64) });
    EXPECT_EQ (engine.getAudition().getPreviewMask() & 1u, 0u);

    // Over the ruler the key column does nothing.
    press ({ 30.0f, 40.0f });
    EXPECT_EQ (engine.getAudition().getPreviewMask(), 0u);
    release ({ 30.0f, 40.0f });
}
