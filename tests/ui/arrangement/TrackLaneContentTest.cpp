/*
 * Exercises an arrangement lane from outside. Tests store clips and notes in the fixture's
 * project, make a lane for a track, then send it mouse events, keys, menu ids or direct tree
 * changes. Results are read back from the project's stored values, the names on the undo stack,
 * the callbacks recorded in `calls`, or the pixels of a snapshot. The pixel positions rest on one
 * scale, 50 px a beat at 120 BPM and zoom 1, so a change to that mapping moves nearly every click
 * and drag here.
 */
#include "TrackLaneTestSupport.h"
#include "ui/PostedMessages.h"

using namespace lanetest;
using UI::TrackLaneContent;

namespace
{
// GoogleTest builds a new fixture object for each test, so clips, undo entries and recorded calls
// of one test do not reach the next.
class TrackLaneTest : public LaneFixture
{
protected:
    /** The y of a clip's header strip in a collapsed lane. */
    static constexpr float headerY = 12.0f;
};

// Reads the start from the project rather than from the lane, so a drag counts only once it has
// been written to the stored clip.
double clipStart (Project::ProjectState& project, int track, const juce::String& id)
{
    return project.getNotes().findMidiClip (track, id).getProperty (IDs::startBeats);
}
} // namespace

TEST_F (TrackLaneTest, MapsBeatsToPixelsAtTheLaneTempoAndSnapsToTheGrid)
{
    // Four beats at 120 BPM last 2 seconds and cover 200 px, which gives 100 px a second and 50 px
    // a beat.
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    EXPECT_DOUBLE_EQ (lane.beatToX (4.0), 200.0);
    EXPECT_DOUBLE_EQ (lane.xToBeats (200.0), 4.0);

    // A tempo of 0 would make the length of a beat infinite; the lane reports 120 instead.
    lane.setBpm (0);
    EXPECT_EQ (lane.getBpm(), 120);
    lane.setBpm (30); // maps as 40
    // At 40 BPM a beat lasts 1.5 s, hence 150 px. An unclamped 30 BPM would give 200 px.
    EXPECT_DOUBLE_EQ (lane.beatToX (1.0), 150.0);

    struct Case
    {
        double beat;
        int division;
        double expected;
    };
    // The division is a fraction of a four-beat bar, so the step is 4 / division beats. With 16
    // the step is 0.25, and 1.13 / 0.25 = 4.52 rounds to 5 steps, or 1.25. With 1 the step is 4,
    // and 7.9 goes to 8. Zero or a negative division leaves the beat unsnapped, yet a negative
    // beat still becomes 0.
    const Case cases[] = { { 1.13, 16, 1.25 }, { 1.13, 0, 1.13 }, { 1.13, -2, 1.13 }, { 1.5, 4, 2.0 },
                           { -0.4, 4, 0.0 },   { -3.0, 0, 0.0 },  { 7.9, 1, 8.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.beat) + " / " + juce::String (c.division));
        EXPECT_NEAR (TrackLaneContent::snapToGrid (c.beat, c.division), c.expected, 1.0e-9);
    }

    // The two arguments are limited separately: the left edge is raised to 0 and the width of 100
    // to 200.
    lane.setVisibleArea (-50, 100);
    EXPECT_EQ (lane.getVisibleX(), 0);
    EXPECT_EQ (lane.getVisibleWidth(), 200);
}

TEST_F (TrackLaneTest, GivesTheEmbeddedRollTheKeyRangeOfTheTrackRole)
{
    struct Case
    {
        const char* name;
        int channel;
        const char* instrument;
        int low, high;
        bool drum;
    };
    // "Lead" on channel 9 shows that the channel alone makes a drum lane, whatever the name says.
    // The last row does the same through the instrument id, with an ordinary name and channel. 21
    // to 108 is the span of an 88-key piano.
    const Case cases[] = {
        { "Sub Bass", 1, "", 24, 64, false },   { "Lead", 9, "", 35, 81, true },
        { "Rhythm Gtr", 2, "", 40, 88, false }, { "Piano", 3, "", 21, 108, false },
        { "Keys", 4, "mpc_kit:Boom", 35, 81, true }, // "kit" in the instrument id
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto track = project.getTracks().getTrack (1);
        // Channel and instrument go on the track before the lane exists, while the name reaches
        // the lane through setTrackInfo. The range is read only after both, since it depends on
        // all three.
        track.setProperty (IDs::midiChannel, c.channel, nullptr);
        track.setProperty (IDs::instrumentId, c.instrument, nullptr);
        auto& lane = makeLane (1, TrackLaneContent::midiLane);
        lane.setTrackInfo (c.name, 0xff00d4aa, false);
        EXPECT_EQ (lane.getRoleKeyRange(), juce::Range<int> (c.low, c.high));
        EXPECT_EQ (lane.isDrumLane(), c.drum);
    }
}

TEST_F (TrackLaneTest, ExpandingAMidiLaneShowsTheRollOverTheWholeLane)
{
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    EXPECT_FALSE (lane.getPianoRoll().isVisible());

    lane.setExpanded (true);
    EXPECT_TRUE (lane.getPianoRoll().isVisible());
    EXPECT_EQ (lane.getPianoRoll().getBounds(), lane.getLocalBounds());

    // The lane is still expanded here, so being expanded is not enough: the roll also needs the
    // MIDI kind.
    lane.setLaneKind (TrackLaneContent::audioLane);
    EXPECT_FALSE (lane.getPianoRoll().isVisible());

    // The request only goes out through the callback. If the lane also applied it, it would run
    // ahead of the other lanes until the arrangement answered.
    lane.zoomChangeRequested (2.5f);
    ASSERT_EQ (calls.zooms.size(), 1u);
    EXPECT_FLOAT_EQ (calls.zooms[0], 2.5f);
    EXPECT_FLOAT_EQ (lane.getHorizontalZoom(), 1.0f); // the arrangement answers with every lane's zoom
}

TEST_F (TrackLaneTest, ACollapsedLanesRollReadsTheProjectsNotesOnlyOnceShown)
{
    // Every lane's roll reading all the project's notes on each change made a song's arrival walk
    // them once a lane; a collapsed lane's roll reads them when it is shown.
    project.getNotes().addNote (60, 0.0, 1.0, 100, 0);
    project.getNotes().addNote (62, 1.0, 1.0, 100, 0);
    // A note on another track: the count of 2 below holds only if the roll filters by its own
    // track.
    project.getNotes().addNote (40, 0.0, 1.0, 100, 1);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    auto& roll = lane.getPianoRoll();
    // Runs a rebuild that may be waiting, so an empty roll means that it did not read the notes,
    // not that the read was still to come.
    roll.flushPendingRebuild();
    EXPECT_TRUE (roll.getNotes().empty());

    // No flush follows, so expanding has to fill the roll at once.
    lane.setExpanded (true);
    EXPECT_EQ (roll.getNotes().size(), 2u);

    // While the roll is shown, an edit reaches it through a pending rebuild, which the flush
    // carries out without waiting for the message loop.
    project.getNotes().addNote (64, 2.0, 1.0, 100, 0);
    roll.flushPendingRebuild();
    EXPECT_EQ (roll.getNotes().size(), 3u);

    // Collapsed again, it lets go of the notes and shows the edits made meanwhile when it comes back.
    lane.setExpanded (false);
    project.getNotes().addNote (65, 3.0, 1.0, 100, 0);
    roll.flushPendingRebuild();
    EXPECT_TRUE (roll.getNotes().empty());

    lane.setExpanded (true);
    ASSERT_EQ (roll.getNotes().size(), 4u);
    // The note added while the lane was collapsed has the latest start and comes last.
    EXPECT_EQ (roll.getNotes().back().note, 65);
}

TEST_F (TrackLaneTest, DragsAClipByItsHeaderAfterThreePixelsAsOneMoveOnRelease)
{
    addMidiClip (0, "a", "Verse", 2.0, 6.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    // 120 px is beat 2.4, inside the clip but not on its start. The drags below therefore also
    // show that the clip moves by the distance dragged and does not jump to the pointer.
    const juce::Point<float> header (120.0f, headerY);

    // 2 px is no drag.
    drag (lane, header, header + juce::Point<float> (2.0f, 0.0f), juce::ModifierKeys::altModifier);
    EXPECT_DOUBLE_EQ (clipStart (project, 0, "a"), 2.0);
    // Adding the clip in the setup leaves no undo entry, so one found here could only come from
    // the drag.
    EXPECT_FALSE (project.getUndoManager().canUndo());

    // 3 px with Alt: 0.06 beat, unsnapped.
    drag (lane, header, header + juce::Point<float> (3.0f, 0.0f), juce::ModifierKeys::altModifier);
    EXPECT_NEAR (clipStart (project, 0, "a"), 2.06, 1.0e-9);
    project.getUndoManager().undo();

    struct Case
    {
        float dx;
        juce::ModifierKeys mods;
        double expected;
    };
    // From beat 2, 70 px leads to 3.4, which snaps to 3. -400 px is 8 beats to the left and would
    // end at -6 without the stop at 0.
    const Case cases[] = { { 70.0f, {}, 3.0 },                             // 1.4 beats, snapped to whole beats
                           { 70.0f, juce::ModifierKeys::altModifier, 3.4 }, // Alt turns snapping off
                           { -400.0f, {}, 0.0 } };                          // stops at beat 0

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dx);
        drag (lane, header, header + juce::Point<float> (c.dx, 0.0f), c.mods);
        EXPECT_NEAR (clipStart (project, 0, "a"), c.expected, 1.0e-9);
        // A single name shows that a drag writes one undo step on release, not one for each mouse
        // move. The undo after it puts the clip back at beat 2 for the next case.
        EXPECT_EQ (undoNames(), juce::StringArray ("Move MIDI Clip"));
        project.getUndoManager().undo();
    }

    // Back where it started: no edit.
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A unit test of the lane's own drag handling, as the fixture's press and drag are.
    lane.mouseDown (mouseEvent (lane, header, held, header));
    // 20 px is well past the threshold, so a drag is really under way before the pointer returns.
    // The release must compare the final position with the start, not just ask whether a drag
    // happened.
    lane.mouseDrag (mouseEvent (lane, header + juce::Point<float> (20.0f, 0.0f), held, header));
    lane.mouseDrag (mouseEvent (lane, header, held, header));
    lane.mouseUp (mouseEvent (lane, header, {}, header));
    EXPECT_FALSE (project.getUndoManager().canUndo());
    EXPECT_EQ (lane.getSelectedMidiClip(), "a");
}

TEST_F (TrackLaneTest, PressingBelowTheHeaderSelectsWithoutDraggingAndOffClipsClears)
{
    addMidiClip (0, "a", "Verse", 2.0, 6.0);
    addMidiClip (0, "b", "Over", 4.0, 8.0); // later in the list, drawn on top
    auto& lane = makeLane (0, TrackLaneContent::midiLane);

    // 120 px is beat 2.4, covered by "a" alone. The 100 px of travel would be 2 beats if the clip
    // body could be dragged.
    drag (lane, { 120.0f, 60.0f }, { 220.0f, 60.0f });
    EXPECT_EQ (lane.getSelectedMidiClip(), "a");
    EXPECT_DOUBLE_EQ (clipStart (project, 0, "a"), 2.0);

    // Beat 5 lies in both clips, and the later one wins, so the hit agrees with what is seen on
    // top.
    press (lane, { 250.0f, 60.0f }); // inside both
    EXPECT_EQ (lane.getSelectedMidiClip(), "b");

    press (lane, { 900.0f, 60.0f });
    EXPECT_TRUE (lane.getSelectedMidiClip().isEmpty());
    EXPECT_EQ (calls.midiSelections, (std::vector<juce::String> { "a", "b", "" }));
    // The track is reported on each press, even on the one at beat 18 that hits no clip.
    EXPECT_EQ (calls.selectedTracks, (std::vector<int> { 0, 0, 0 }));
}

TEST_F (TrackLaneTest, KeysDuplicateSplitAndDeleteTheSelectedClip)
{
    addMidiClip (0, "a", "Verse", 0.0, 8.0);
    addNote (0, 60, 1.0, 1.0, "a");
    addNote (0, 64, 5.0, 1.0, "a");
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    press (lane, { 100.0f, 60.0f });
    ASSERT_EQ (lane.getSelectedMidiClip(), "a");

    // Unit tests of the lane's own key map: which keys it takes and what they edit.
    EXPECT_TRUE (lane.keyPressed (juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0x04)));
    // The copy takes over the selection and the callback reports it, so a repeated Ctrl+D would go
    // on from the copy.
    const auto copy = lane.getSelectedMidiClip();
    EXPECT_NE (copy, "a");
    EXPECT_EQ (calls.midiSelections.back(), copy);

    // The duplicate moved the selection, so "a" has to be chosen again before the split. Beat 4 is
    // the middle of its 0 to 8 range.
    lane.setSelectedMidiClip ("a");
    lane.setPlayheadSeconds (2.0); // beat 4
    EXPECT_TRUE (lane.keyPressed (juce::KeyPress ('s')));
    EXPECT_NE (lane.getSelectedMidiClip(), "a");
    // Deletes the clip that the split selected. "a" keeps its id through the split and can be
    // selected again below.
    EXPECT_TRUE (lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (lane.getSelectedMidiClip().isEmpty());

    EXPECT_EQ (undoNames(), juce::StringArray ({ "Duplicate MIDI Clip", "Split MIDI Clip", "Delete MIDI Clip" }));

    // Ctrl+Shift+D and an S with a modifier are not ours; nothing selected consumes nothing.
    lane.setSelectedMidiClip ("a");
    EXPECT_FALSE (lane.keyPressed (juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (lane.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)));
    lane.setSelectedMidiClip ({});
    EXPECT_FALSE (lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

TEST_F (TrackLaneTest, SplitNeedsTheSixteenthOfABeatOnBothSides)
{
    addMidiClip (0, "a", "Verse", 2.0, 6.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    lane.setSelectedMidiClip ("a");
    const auto clip = project.getNotes().getMidiClips (0).front();

    // Builds the menu anew on each call, because an item's enabled state is fixed when the menu is
    // built and the playhead moves between calls. A missing item is reported as a failure and not
    // taken for a disabled one.
    const auto splitEnabled = [&]
    {
        const auto menu = lane.buildMidiClipMenu (clip);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Split at Playhead")
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no split item";
        return false;
    };

    // At 120 BPM a beat is 0.5 s, so this puts the playhead at beat 2.0625, exactly a sixteenth
    // after the clip's start. The limit itself is still refused, by the menu and the key alike.
    lane.setPlayheadSeconds ((2.0 + 0.0625) * 0.5);
    EXPECT_FALSE (splitEnabled());
    // A unit test of the lane's own key map, as above.
    EXPECT_FALSE (lane.keyPressed (juce::KeyPress ('s')));
    EXPECT_FALSE (project.getUndoManager().canUndo());

    lane.setPlayheadSeconds (2.0);
    EXPECT_TRUE (splitEnabled());
}

TEST_F (TrackLaneTest, ClipMenuMutesOpensAndDeletes)
{
    addMidiClip (0, "a", "Verse", 0.0, 4.0, true);
    addMidiClip (0, "b", "Chorus", 8.0, 12.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    // This list is taken once and kept, so clips[1] still means "b" after "a" has been deleted.
    auto clips = project.getNotes().getMidiClips (0);

    juce::StringArray texts;
    const auto menu = lane.buildMidiClipMenu (clips[0]);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);
    // "a" was added muted, which is why the third item offers to unmute.
    EXPECT_EQ (texts, juce::StringArray ({ "Duplicate (Ctrl+D)", "Split at Playhead", "Unmute Clip", "Rename Clip...",
                                           "Open in Piano Roll", "Delete Clip" }));

    // The ids used here, 3, 5 and 6, match the places of the items in the list above, so
    // reordering the menu means checking these calls too.
    lane.performMidiClipMenuItem (clips[0], 3, 0.0);
    EXPECT_FALSE ((bool) project.getNotes().findMidiClip (0, "a").getProperty (IDs::clipMuted));
    lane.performMidiClipMenuItem (clips[1], 5, 0.0);
    EXPECT_EQ (calls.opened, (std::vector<std::pair<double, double>> { { 8.0, 12.0 } }));

    // Deleting another clip keeps the selection; deleting the selected one clears it first.
    lane.setSelectedMidiClip ("b");
    lane.performMidiClipMenuItem (clips[0], 6, 0.0);
    EXPECT_EQ (lane.getSelectedMidiClip(), "b");
    // Records whether "b" was still stored at the moment of the callback. An empty id with
    // "+present" proves that the selection was cleared before the clip was removed, so a listener
    // never holds the id of a deleted clip.
    lane.onMidiClipSelected = [this] (int, const juce::String& id)
    {
        calls.midiSelections.push_back (
            id + (project.getNotes().findMidiClip (0, "b").isValid() ? "+present" : "+gone"));
    };
    lane.performMidiClipMenuItem (clips[1], 6, 0.0);
    // The single entry also shows that setSelectedMidiClip and deleting the unselected clip do not
    // report a selection.
    EXPECT_EQ (calls.midiSelections, (std::vector<juce::String> { "+present" }));
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Unmute MIDI Clip", "Delete MIDI Clip", "Delete MIDI Clip" }));
}

TEST_F (TrackLaneTest, RenameDialogRenamesWithTrimmedTextAndIgnoresBlank)
{
    addMidiClip (0, "a", "Verse", 0.0, 4.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    const auto clip = project.getNotes().getMidiClips (0).front();

    for (const auto* typed : { "   ", "  Hook  " })
    {
        lane.showRenameMidiClipDialog (clip);
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Rename MIDI Clip");
        dialog->getTextEditor ("name")->setText (typed);
        // Closing with 1 accepts the dialog, but JUCE delivers the result through the message
        // queue. Without running the messages, the rename would not have happened yet, and the
        // next round could find the old dialog still modal.
        dialog->exitModalState (1);
        ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    }

    EXPECT_EQ (project.getNotes().findMidiClip (0, "a").getProperty (IDs::name).toString(), "Hook");
    // One undo name for two accepted dialogs: the blank text left no empty step behind.
    EXPECT_EQ (undoNames(), juce::StringArray ("Rename MIDI Clip"));
}

TEST_F (TrackLaneTest, DoubleClickOpensAClipOrTogglesTheLane)
{
    addMidiClip (0, "a", "Verse", 2.0, 6.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);

    // 150 px is beat 3, inside the clip; 800 px further down is beat 16, past its end. The first
    // click must open the clip without also toggling the lane.
    doubleClick (lane, { 150.0f, 50.0f });
    EXPECT_EQ (calls.opened, (std::vector<std::pair<double, double>> { { 2.0, 6.0 } }));
    EXPECT_TRUE (calls.expandToggles.empty());

    doubleClick (lane, { 800.0f, 50.0f });
    EXPECT_EQ (calls.expandToggles, (std::vector<int> { 0 }));
}

TEST_F (TrackLaneTest, ZeroLengthClipsAndLooseNotesStillDrawAsClips)
{
    addMidiClip (0, "z", "Zero", 4.0, 4.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);
    const auto bounds = lane.getMidiClipBounds (project.getNotes().getMidiClips (0).front(), 0.0);
    // The clip starts at 200 px and its drawn box 1 px further in. The width is a minimum that
    // keeps a clip without length visible and clickable.
    EXPECT_FLOAT_EQ (bounds.getX(), 201.0f);
    EXPECT_FLOAT_EQ (bounds.getWidth(), 18.0f); // a quarter beat is 12.5 px

    addNote (1, 60, 1.0, 1.0); // no stored clip on track 1
    auto& loose = makeLane (1, TrackLaneContent::midiLane);
    // The track stores no clip, yet the list is not empty: one is derived from the loose note. 60
    // px is beat 1.2, within that note's range of 1 to 2.
    ASSERT_FALSE (project.getNotes().getMidiClips (1).empty());
    EXPECT_TRUE (loose.hitTestMidiClip ({ 60.0f, 50.0f }).hit);
}

TEST_F (TrackLaneTest, WithoutAProjectNothingIsEditedOrConsumed)
{
    addMidiClip (0, "a", "Verse", 0.0, 4.0);
    // Built by hand because the project has to be null. The fixture's project still holds "a", so
    // the last check would notice an edit that reached it some other way.
    TrackLaneContent lane (0, engine, nullptr);
    lane.setBounds (0, 0, 1200, 92);
    lane.setSelectedMidiClip ("a");
    EXPECT_FALSE (lane.hitTestMidiClip ({ 50.0f, 12.0f }).hit);
    // A unit test of the lane's own key map, as above.
    EXPECT_FALSE (lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (lane.duplicateSelectedMidiClip());
    EXPECT_TRUE (project.getNotes().findMidiClip (0, "a").isValid());
}

TEST_F (TrackLaneTest, SnapshotOfMidiLanes)
{
    addMidiClip (0, "a", "Verse", 0.0, 8.0);
    addMidiClip (0, "b", "Chorus", 8.0, 16.0, true);
    addMidiClip (0, "c", "", 18.0, 22.0);

    // Sixteen notes half a beat apart fill the 8 beats of each clip. The remainders spread the
    // pitches over 60 to 71 and 55 to 68 without randomness, so the picture is the same on every
    // run.
    for (int i = 0; i < 16; ++i)
    {
        addNote (0, 60 + (i * 5) % 12, i * 0.5, 0.4, "a");
        addNote (0, 55 + (i * 7) % 14, 8.0 + i * 0.5, 0.25, "b");
    }

    addNote (0, 48, 18.0, 2.0, "c");
    addNote (0, 72, 20.0, 2.0, "c");
    project.getTracks().getTrack (0).setProperty (IDs::name, "Keys", nullptr);

    juce::Component stack;
    stack.setSize (1200, 3 * 92);
    auto& keys = makeLane (0, TrackLaneContent::midiLane);
    keys.setTrackInfo ("Keys", 0xff00d4aa, true);
    keys.setSelectedMidiClip ("a");
    auto& empty = makeLane (1, TrackLaneContent::midiLane);
    empty.setTrackInfo ("Bass", 0xffe67e22, false);
    // Track 2 gets notes but no stored clip, so the third lane shows a clip derived from loose
    // notes.
    addNote (2, 40, 0.0, 4.0);
    addNote (2, 43, 4.0, 4.0);
    auto& loose = makeLane (2, TrackLaneContent::midiLane);
    loose.setTrackInfo ("Sub Bass", 0xffe67e22, false);

    for (int i = 0; i < 3; ++i)
    {
        // The stack only parents the lanes and does not own them. The index relies on the lanes
        // having been made in track order.
        stack.addAndMakeVisible (*lanes[(size_t) i]);
        lanes[(size_t) i]->setTopLeftPosition (0, i * 92);
    }

    const auto file = testsupport::writeSnapshot (stack, "arrangement_midi_lanes");
    EXPECT_TRUE (file.existsAsFile());

    // The empty lane writes its hint left of x 332; the rest of it stays background.
    const auto image = stack.createComponentSnapshot (stack.getLocalBounds());
    // The empty lane starts at y 92, so rows 132 to 143 cross its middle. A pixel that differs
    // from the one at x 600 in the same lane counts as part of the hint.
    bool hintDrawn = false;

    for (int x = 12; x < 332 && !hintDrawn; ++x)
        for (int y = 92 + 40; y < 92 + 52 && !hintDrawn; ++y)
            hintDrawn = image.getPixelAt (x, y) != image.getPixelAt (600, 92 + 46);

    EXPECT_TRUE (hintDrawn);
}

TEST_F (TrackLaneTest, OddLanesAreSlightlyBrighterAndTheSelectedOneLeansToTheAccent)
{
    const auto background = [this] (int index, bool selected)
    {
        auto& lane = makeLane (index, TrackLaneContent::midiLane);
        lane.setTrackInfo ("Track", 0xff00d4aa, selected);
        // Sampled halfway down an empty lane and to the right of its hint text, so that only the
        // background is measured.
        return lane.createComponentSnapshot (lane.getLocalBounds()).getPixelAt (600, 46);
    };

    const auto even = background (2, false);
    const auto odd = background (3, false);
    EXPECT_EQ (background (0, false), even);
    EXPECT_GT (odd.getBrightness(), even.getBrightness());
    // 225 / 1.025 is about 219.5, which leaves 35.5, cut to 35.
    EXPECT_EQ (odd.getRed(), 35); // 255 - (255 - 30) / 1.025

    const auto selected = background (3, true);
    EXPECT_GT (selected.getBlue(), selected.getRed());
}

TEST_F (TrackLaneTest, TheNoteMiniatureFollowsEveryChangeToTheNotesAndALoadedProject)
{
    // The lane keeps its track's notes between paints; each of these changes must show at once.
    addMidiClip (0, "m", "Verse", 0.0, 16.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);

    // Bright note bars in the clip body around a beat (50 px a beat at 120 BPM and zoom 1).
    const auto litAround = [&lane] (double beat)
    {
        // Takes a full snapshot on each call, so the count reflects what the lane paints now, with
        // no message loop in between.
        const auto image = lane.createComponentSnapshot (lane.getLocalBounds());
        // The window runs from 4 px before the beat to 19 px after it. A one-beat note is 50 px
        // wide and covers the part from its start on.
        const int x0 = juce::roundToInt (lane.beatToX (beat));
        int lit = 0;

        for (int y = 29; y < 84; ++y)
            for (int x = juce::jmax (0, x0 - 4); x < x0 + 20; ++x)
                lit += image.getPixelAt (x, y).getPerceivedBrightness() > 0.45f ? 1 : 0;

        return lit;
    };
    const auto notes = [this] { return project.getTree().getChildWithName (IDs::NOTES); };

    // The baseline: the clip's own background stays below the brightness limit, so later counts
    // come from notes.
    EXPECT_EQ (litAround (2.0), 0);

    addNote (0, 60, 2.0, 1.0, "m");
    EXPECT_GT (litAround (2.0), 0) << "an added note";

    // Written straight to the tree without an undo manager, so the lane has to notice the change
    // itself and cannot count on an editing call.
    notes().getChild (0).setProperty (IDs::s, 10.0, nullptr);
    EXPECT_EQ (litAround (2.0), 0) << "a moved note leaves";
    EXPECT_GT (litAround (10.0), 0) << "and shows where it went";

    notes().getChild (0).setProperty (IDs::c, 1, nullptr);
    EXPECT_EQ (litAround (10.0), 0) << "a note given to another track";

    // A load swaps in a new tree without telling anyone; the lane still draws the new notes.
    auto other = project.getTree().createCopy();
    // The copy is independent of the open project. Its clip "m" stays and its notes go, so the one
    // added next is the only note the loaded song can draw.
    auto otherNotes = other.getChildWithName (IDs::NOTES);
    otherNotes.removeAllChildren (nullptr);
    auto loaded = Project::makeNoteNode (64, 6.0, 1.0, 100, 0);
    loaded.setProperty (IDs::clipId, "m", nullptr);
    otherNotes.appendChild (loaded, nullptr);
    project.getFile().adoptLoadedTree (other, temp.getChildFile ("song.hxv"));
    EXPECT_GT (litAround (6.0), 0) << "a note of the loaded project";
    EXPECT_EQ (litAround (10.0), 0);
}

TEST_F (TrackLaneTest, APartOfTheLaneShowsEveryNoteAnEditBringsIntoItOrLeavesThereOutOfOrder)
{
    // A narrow repaint walks only the notes that can reach it, judged from what the notes were at
    // their last change: each edit must show in the very next paint of that part.
    addMidiClip (0, "m", "Verse", 0.0, 24.0);
    auto& lane = makeLane (0, TrackLaneContent::midiLane);

    // Notes start at beats 0, 2, up to 14 and last half a beat. The last ends at 14.5, which
    // leaves beats 16 to 20 dark at first.
    for (int i = 0; i < 8; ++i)
        addNote (0, 60 + i % 3, 2.0 * i, 0.5, "m");

    // Bright note bars in the clip body between two beats, painting only that part of the lane.
    const auto litBetween = [&lane] (double fromBeat, double toBeat)
    {
        const int x0 = juce::roundToInt (lane.beatToX (fromBeat));
        // Passing an area limits the paint to that strip, unlike a snapshot of the whole lane. The
        // image's x 0 is the strip's left edge, so the loop below starts there.
        const auto image = lane.createComponentSnapshot ({ x0, 0, juce::roundToInt (lane.beatToX (toBeat)) - x0, lane.getHeight() });
        int lit = 0;

        for (int y = 29; y < 84; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getPerceivedBrightness() > 0.45f ? 1 : 0;

        return lit;
    };
    const auto note = [this] (int i) { return project.getTree().getChildWithName (IDs::NOTES).getChild (i); };

    EXPECT_EQ (litBetween (16.0, 20.0), 0);
    EXPECT_GT (litBetween (1.5, 5.5), 0);

    // The note still starts at beat 0 but now ends at 17. A walk that chose notes by their start
    // alone would miss it in this part.
    note (0).setProperty (IDs::l, 17.0, nullptr);
    EXPECT_GT (litBetween (16.0, 20.0), 0) << "the first note made long enough to reach the part";

    note (0).setProperty (IDs::l, 0.5, nullptr);
    EXPECT_EQ (litBetween (16.0, 20.0), 0) << "and shortened again";

    // The first note moved past all the others: the notes after it in the list still show.
    const int before = litBetween (1.5, 5.5);
    // The list now begins with beat 17, followed by 2 and 4. A walk that stopped at the first note
    // past the right edge would draw neither. The exact count can be compared because this note
    // was outside beats 1.5 to 5.5 before the move as well.
    note (0).setProperty (IDs::s, 17.0, nullptr);
    EXPECT_EQ (litBetween (1.5, 5.5), before) << "the notes at beats 2 and 4, after a later one in the list";
    EXPECT_GT (litBetween (16.0, 20.0), 0) << "the moved note";
}
