/*
 * Checks the ways notes reach the piano roll other than by drawing them, namely step input, note
 * repeat and keys played while recording, along with timing correction and the key column's labels
 * and lane modes. Written notes are read back from the project tree, and undo steps from the undo
 * manager. Step input, note repeat and recorded keys also move the playhead on, so one step input
 * starts where the one before it ended. The playhead counts in seconds; a beat is half a second,
 * so the tests multiply by 2 to get beats.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"

using rolltest::RollTest;
namespace IDs = Project::IDs;

TEST (PianoRollLabelTest, PadLabelsAndDrumNames)
{
    // The letter is the bank and the number is the pad within it, counted from 1. Values outside 0
    // to 15 and 0 to 3 go to the nearest end: pad -3 in bank -1 gives A01, and pad 40 in bank 9
    // gives D16.
    const std::tuple<int, int, const char*> pads[] = { { 0, 0, "A01" }, { 15, 3, "D16" }, { 8, 1, "B09" },
                                                        { 9, 2, "C10" }, { -3, -1, "A01" }, { 40, 9, "D16" } };
    for (const auto& [pad, bank, label] : pads)
        EXPECT_EQ (PianoRollComponent::formatPadLabel (pad, bank), juce::String (label)) << pad << " " << bank;

    // Notes 53, 58 and 65 give an empty string. For such a note getKeyLabel() falls back to the
    // pitch name, as the next test shows with F3.
    const std::pair<int, const char*> drums[] = { { 36, "Kick" }, { 35, "Acoustic Bass Drum" }, { 42, "Closed Hat" },
                                                  { 64, "Low Conga" }, { 53, "" }, { 58, "" }, { 65, "" } };
    for (const auto& [note, name] : drums)
        EXPECT_EQ (PianoRollComponent::gmDrumName (note), juce::String (name)) << note;
}

TEST_F (RollTest, KeyLabelsFollowTheLaneMode)
{
    EXPECT_EQ (roll.getKeyLabel (60), "C4");
    roll.setDrumLanes (true);
    EXPECT_EQ (roll.getKeyLabel (36), "Kick");
    EXPECT_EQ (roll.getKeyLabel (53), "F3");
    roll.setDrumLanes (false);

    // Sample-pad lanes name a key after the pad whose trigger note it is.
    auto& sampler = engine.getPads().getPadSampler (0);
    // Read from the pad's settings, so the test does not depend on which trigger note pad 0 starts
    // with.
    const int pad0Note = sampler.getPadSettings (0).midiNote;
    roll.setSamplePadLanes (true);
    EXPECT_TRUE (roll.getKeyLabel (pad0Note).startsWith ("A01 ")) << roll.getKeyLabel (pad0Note);
    // Bank 2 is the third letter. The same key takes the new name at once, without the lanes being
    // switched off and on.
    engine.getPads().setPadBank (2);
    EXPECT_TRUE (roll.getKeyLabel (pad0Note).startsWith ("C01 "));
    EXPECT_EQ (roll.getKeyLabel (127), "G9");
}

TEST_F (RollTest, SamplePadLanesRaiseTheRowsAndGiveThemBack)
{
    // A known scale is set first, because leaving the lanes has to bring back the scale from
    // before; 1.0 is well apart from the 2.6 of the pad lanes.
    roll.setRowHeightScale (1.0f);
    roll.setSamplePadLanes (true);
    EXPECT_FLOAT_EQ (roll.getRowHeightScale(), 2.6f);
    EXPECT_EQ (roll.getKeyboardWidth(), 136);
    roll.setSamplePadLanes (false);
    EXPECT_FLOAT_EQ (roll.getRowHeightScale(), 1.0f);
}

TEST_F (RollTest, StepInputWritesAtTheSnappedPlayheadAndStepsOn)
{
    roll.setHorizontalZoom (1.8f); // 90 px a beat: division 4
    ASSERT_EQ (roll.getGridDivision(), 4);
    doubleClick ({ xForBeat (1.3), 40.0f }); // a double click in the ruler puts the playhead there
    // The tolerance of 0.02 beats is just under 2 px at this zoom.
    ASSERT_NEAR (roll.getPlayheadSeconds() * 2.0, 1.3, 0.02);
    roll.setLastEditTrack (2);
    roll.setActiveTrack (2);

    // Beat 1.3 snaps to 1.25 for the note, and the velocity of 200 is held to 127. The playhead
    // then goes to the end of the snapped note, 1.25 + 0.25 = 1.5 beats, and not to 1.3 + 0.25 =
    // 1.55.
    roll.stepInputNote (38, 200, 0.25);
    ASSERT_EQ (notesNode().getNumChildren(), 1);
    const auto note = notesNode().getChild (0);
    EXPECT_DOUBLE_EQ ((double) note.getProperty (IDs::s), 1.25);
    EXPECT_DOUBLE_EQ ((double) note.getProperty (IDs::l), 0.25);
    EXPECT_EQ ((int) note.getProperty (IDs::v), 127);
    EXPECT_EQ ((int) note.getProperty (IDs::c), 2);
    EXPECT_DOUBLE_EQ (roll.getPlayheadSeconds() * 2.0, 1.5);
    // The engine's position moves along with the roll's playhead: 1.5 beats is 0.75 s.
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 0.75, 1e-9);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "MPC Pad Note");

    // A length of 0 takes one grid step; the next note follows the moved playhead.
    roll.stepInputNote (40, 90, 0.0);
    const auto second = notesNode().getChild (1);
    EXPECT_DOUBLE_EQ ((double) second.getProperty (IDs::s), 1.5);
    EXPECT_DOUBLE_EQ ((double) second.getProperty (IDs::l), 0.25);

    roll.setProjectState (nullptr);
    roll.stepInputNote (40, 90, 0.25); // without a project nothing is written
    EXPECT_EQ (notesNode().getNumChildren(), 2);
    roll.setProjectState (&project);
}

TEST_F (RollTest, TimingCorrectionMovesOnlyOffGridStartsInOneUndoStep)
{
    // Track 0: one note on the 1/16 grid, two off it; track 1 off the grid but not targeted.
    auto onGrid = addNote (60, 1.0, 0.5);
    auto early = addNote (62, 0.9, 0.3);
    auto late = addNote (64, 2.13, 0.7);
    auto other = addNote (65, 0.9, 0.3, 1);

    roll.setActiveTrack (0);
    // 4 parts to a beat make a grid of 0.25, and 50 means no swing. 0.9 goes to 1.0, and 2.13 goes
    // to 2.25, which is 0.12 away, and not to 2.0, which is 0.13 away.
    roll.applyTimingCorrection (4, 50.0);
    EXPECT_DOUBLE_EQ ((double) onGrid.getProperty (IDs::s), 1.0);
    EXPECT_DOUBLE_EQ ((double) early.getProperty (IDs::s), 1.0);
    EXPECT_DOUBLE_EQ ((double) late.getProperty (IDs::s), 2.25);
    // The length stays, so the note's end moves along with its start.
    EXPECT_DOUBLE_EQ ((double) late.getProperty (IDs::l), 0.7);
    EXPECT_EQ ((int) late.getProperty (IDs::n), 64);
    EXPECT_DOUBLE_EQ ((double) other.getProperty (IDs::s), 0.9);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "MPC Timing Correct");

    // One undo puts every moved note back.
    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_DOUBLE_EQ ((double) early.getProperty (IDs::s), 0.9);
    EXPECT_DOUBLE_EQ ((double) late.getProperty (IDs::s), 2.13);
    // The correction is no longer on top of the undo stack, so it was one step and not one for
    // each note.
    EXPECT_NE (project.getUndoManager().getUndoDescription(), "MPC Timing Correct");
}

TEST_F (RollTest, TimingCorrectionOfASelectionLeavesTheRestAlone)
{
    auto a = addNote (60, 0.8, 0.3);
    auto b = addNote (62, 1.9, 0.3);
    // Both notes are on the active track, so it is the selection alone that keeps b out.
    roll.setActiveTrack (0);
    // Lasso around the first note only.
    drag ({ xForBeat (0.6), yForKey (61) }, { xForBeat (1.2), yForKey (59) });
    ASSERT_EQ (roll.getSelection().size(), 1);

    // With swing 75 at 1/8 the odd points sit at 0.75, 1.75 ...: 0.8 goes to 0.75, not 1.0.
    roll.applyTimingCorrection (2, 75.0);
    EXPECT_DOUBLE_EQ ((double) a.getProperty (IDs::s), 0.75);
    // If it were included, b would have gone to 2.0, which is nearer than the swung point at 1.75.
    EXPECT_DOUBLE_EQ ((double) b.getProperty (IDs::s), 1.9);

    roll.applyTimingCorrection (0, 50.0); // quarter notes
    EXPECT_DOUBLE_EQ ((double) a.getProperty (IDs::s), 1.0);
    EXPECT_DOUBLE_EQ ((double) b.getProperty (IDs::s), 1.9);
}

TEST_F (RollTest, NoteRepeatBatchesMakeOneTransactionWhenBothAskForIt)
{
    std::vector<PianoRollComponent::NoteRepeatHit> hits (3);
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // The hits start at 2.0, 2.25 and 2.5, a repeat step of 0.25 apart.
        hits[i].startBeats = 2.0 + 0.25 * (double) i;
        hits[i].lengthBeats = 0.2;
        hits[i].advance = true;
    }
    // Both requests for a new undo step are made: this flag on the first hit and the true passed
    // with the batch.
    hits[0].newTransaction = true;
    auto& undo = project.getUndoManager();
    // Gives the current step another name, so that the batch's own name afterwards shows that it
    // opened a new one.
    undo.beginNewTransaction ("Before");

    roll.addNoteRepeatNotes (hits, "MPC Note Repeat", true);
    EXPECT_EQ (notesNode().getNumChildren(), 3);
    EXPECT_EQ (undo.getUndoDescription(), "MPC Note Repeat");
    // The undo takes the notes back but not the playhead, which is read afterwards: 2.5 + 0.25 =
    // 2.75, and not 2.7, where the last hit ends.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (notesNode().getNumChildren(), 0); // one step took all three
    // The playhead moved past the farthest hit by at least one repeat step.
    EXPECT_DOUBLE_EQ (roll.getPlayheadSeconds() * 2.0, 2.75);
}

TEST_F (RollTest, ScreenshotsOfTheKeyColumnForms)
{
    addNote (60, 0.0, 1.0);
    addNote (36, 1.0, 0.5);
    roll.setRowHeightScale (2.5f); // 30 px rows: two lines
    roll.setActiveTrack (0);
    roll.setPendingPadNotes ({ { 62, 2.0, 1.0 } }); // drawn red with an amber outline
    // This passes once the image file is written; its pixels are not compared.
    EXPECT_TRUE (testsupport::writeSnapshot (roll, "pianoroll_keys_two_line").existsAsFile());
    roll.setDrumLanes (true);
    EXPECT_TRUE (testsupport::writeSnapshot (roll, "pianoroll_keys_drums").existsAsFile());
    roll.setDrumLanes (false);
    roll.setSamplePadLanes (true);
    EXPECT_TRUE (testsupport::writeSnapshot (roll, "pianoroll_keys_pads").existsAsFile());
}

TEST_F (RollTest, RulerFractionsAndTheGridPill)
{
    // Fractions are reduced, so 6/16 becomes 3/8, and a full bar stays a fraction, 1/1. A zero on
    // either side gives an empty label.
    const std::tuple<int, int, const char*> fractions[] = { { 2, 8, "1/4" }, { 3, 8, "3/8" }, { 4, 4, "1/1" },
                                                            { 0, 8, "" }, { 3, 0, "" }, { 6, 16, "3/8" } };
    for (const auto& [p, d, label] : fractions)
        EXPECT_EQ (PianoRollComponent::formatBarFraction (p, d), juce::String (label)) << p << "/" << d;

    // At 1100 px the pill sits at the right end of the ruler, left of the scroll bar.
    const auto pill = roll.getGridLabelBounds();
    EXPECT_EQ (pill.getY(), 33);
    EXPECT_EQ (pill.getHeight(), 18);
    EXPECT_GE (pill.getWidth(), 58);
    // The 12 px are the scroll bar and the 2 px a gap beside it.
    EXPECT_LE (pill.getRight(), 1100 - 12 - 2);
    roll.setSize (120, 300); // too narrow: the pill never starts inside the key column
    EXPECT_GE (roll.getGridLabelBounds().getX(), roll.getKeyboardWidth() + 4);
}

TEST_F (RollTest, AKeyOfALoadedPadPlaysThePadNotTheInstrument)
{
    engine.prepareToPlay (512, 48000.0);
    engine.getSlots().ensureTrackSlot (0, true);
    // One second of silence at 48 kHz is enough, since the test asks whether a voice sounds and
    // not how loud it is.
    auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    sample->clear();
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (0, 0, sample, 0, 0, "hit", -1));
    auto& sampler = engine.getPads().getPadSampler (0);
    const int note = sampler.getPadSettings (0).midiNote;
    roll.setActiveTrack (0);
    roll.setSamplePadLanes (true);
    roll.setSize (1100, 600);

    // The row is looked up after the pad lanes are on, because they raise the rows and so move the
    // key.
    press ({ 20.0f, yForKey (note) });
    EXPECT_TRUE (sampler.hasSoundingVoices());
    EXPECT_EQ (engine.getAudition().getPreviewMask(), 0u); // no audition on the slot's instrument
    release ({ 20.0f, yForKey (note) });
}

TEST_F (RollTest, AKeyPlayedWhileRecordingWithTheTransportStoppedIsWrittenOnRelease)
{
    engine.prepareToPlay (512, 48000.0);
    auto& tracks = engine.getAudioTrackEngine();
    const int id = tracks.addTrack ("Vox", 0);
    tracks.setTrackArmed (id, true);
    // createTempFile() just picks an unused name, so the folder has to be created before recording
    // can write into it.
    const auto folder = juce::File::createTempFile ("takes");
    folder.createDirectory();
    ASSERT_TRUE (engine.getPlayback().startRecording (folder.getFullPathName()));
    engine.getPlayback().pause(); // recording, but the transport stands
    roll.setHorizontalZoom (1.8f); // division 4
    roll.setActiveTrack (0);

    // The press writes no note: the key stays pending until the release, which settles its length.
    press ({ 20.0f, yForKey (64) });
    ASSERT_TRUE (roll.isKeyRecordPending());
    release ({ 20.0f, yForKey (64) });
    EXPECT_FALSE (roll.isKeyRecordPending());

    // Released at once: the shortest gated length, at the snapped playhead, then the playhead moves on.
    ASSERT_EQ (notesNode().getNumChildren(), 1);
    const auto note = notesNode().getChild (0);
    EXPECT_EQ ((int) note.getProperty (IDs::n), 64);
    // 1/32 beat is about 0.031. While the transport stands the held length grows with the clock,
    // hence the tolerance.
    EXPECT_NEAR ((double) note.getProperty (IDs::l), 1.0 / 32.0, 0.01);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Piano Key Note");
    EXPECT_GT (roll.getPlayheadSeconds(), 0.0);

    // Recording ends before its folder is deleted, so that no take is still being written there.
    engine.getPlayback().stopRecording (false);
    folder.deleteRecursively();
}
