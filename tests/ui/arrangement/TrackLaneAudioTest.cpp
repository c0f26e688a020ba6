/*
 * Tests the audio side of a track lane: labels, geometry, hit zones, drags, menus, the input row
 * and painting. Each test puts clips into the fixture's project, makes a lane for the track and
 * acts on it, then reads the clip or track node and the names of the undo steps. At the default
 * zoom a beat is 50 px and, at 120 BPM, a second is 100 px, which turns drag distances into
 * expected values. Set-up writes pass no undo manager or clear the history, so the undo checks see
 * just the edits under test.
 */
#include "TrackLaneTestSupport.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"

#include "engine/tracks/AudioTrackTestFiles.h"

#include <cmath>

using namespace lanetest;
using UI::TrackLaneContent;

namespace
{
class AudioLaneTest : public LaneFixture
{
protected:
    AudioLaneTest() { audioTrack = addAudioTrack(); }

    // Looked up afresh on each call, so a deleted clip comes back as an invalid node instead of an
    // old handle.
    juce::ValueTree clipNode (const juce::String& id) { return project.getAudioClips().findAudioClip (id); }
    double prop (const juce::String& id, const juce::Identifier& name) { return clipNode (id).getProperty (name); }

    /** The texts of a menu and its submenus, with a "-" for each disabled item. */
    static juce::StringArray menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (!it.getItem().isSeparator && it.getItem().subMenu == nullptr)
                texts.add ((it.getItem().isEnabled ? "" : "-") + it.getItem().text);
        return texts;
    }

    int audioTrack = -1;
};

juce::File writeSine (const juce::File& file, double seconds, int channels, double rate = 8000.0)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (float) (std::sin (i * 0.05 * (c + 1)) * (0.8 - 0.5 * i / buffer.getNumSamples())));
    return tracktest::writeWav (file, buffer, rate);
}
} // namespace

TEST_F (AudioLaneTest, LabelsClipsWithMuteAndGain)
{
    struct Case
    {
        const char* name;
        bool muted;
        float gain;
        const char* expected;
    };
    // A gain of 0.05 dB is too small to be shown while -0.1 is shown. Positive gains carry a plus
    // sign, the mute mark comes before the gain, and an empty name falls back to "Audio Clip".
    const Case cases[] = { { "Kick", true, -3.5f, "Kick [MUTE] (-3.5 dB)" }, { "Kick", false, 0.05f, "Kick" },
                           { "Kick", false, -0.1f, "Kick (-0.1 dB)" },       { "Kick", false, 6.0f, "Kick (+6.0 dB)" },
                           { "", false, 0.0f, "Audio Clip" },                { "", true, 12.0f, "Audio Clip [MUTE] (+12.0 dB)" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        hxv::AudioClipInfo clip;
        clip.name = c.name;
        clip.clipMuted = c.muted;
        clip.gainDb = c.gain;
        EXPECT_EQ (TrackLaneContent::makeAudioClipLabel (clip), c.expected);
    }
}

TEST_F (AudioLaneTest, ClipGeometryFollowsZoomAndLaneHeight)
{
    addAudioClip (audioTrack, "short", "Short", 0.0, 0.1);
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane, 1200, 60);
    const auto clip = lane.getAudioClips().front();
    const auto bounds = lane.getAudioClipBounds (clip);
    // A minimum width keeps very short clips large enough to see and grab.
    EXPECT_FLOAT_EQ (bounds.getWidth(), 16.0f); // 10 px, raised to 16
    EXPECT_FLOAT_EQ (bounds.getY(), 5.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 49.0f); // body 26 < 28: stereo is drawn as one channel

    lane.setBounds (0, 0, 1200, 216);
    lane.setExpanded (true);
    // Expanding moves the clips' top from 5 to 40 to make room for the input row, while 6 px stay
    // free below: 60 - 5 - 6 = 49 before and 216 - 40 - 6 = 170 after.
    EXPECT_FLOAT_EQ (lane.getAudioClipBounds (clip).getY(), 40.0f);
    EXPECT_FLOAT_EQ (lane.getAudioClipArea().getHeight(), 216.0f - 40.0f - 6.0f);
}

TEST_F (AudioLaneTest, ResolvesRelativeClipPathsAgainstTheProjectFolder)
{
    const auto songs = temp.getChildFile ("songs");
    // The folder has to exist, as the "gone" case shows by leaving its path untouched. Neither
    // demo.hxv nor take1.wav is on disk while the table runs, so resolving depends on the folder
    // and not on the files.
    songs.createDirectory();
    const auto saved = songs.getChildFile ("demo.hxv").getFullPathName();
    const auto expected = songs.getChildFile ("audio").getChildFile ("take1.wav").getFullPathName();

    struct Case
    {
        juce::String stored, projectFile, expected;
    };
    const Case cases[] = {
        { "audio/take1.wav", saved, expected },
        { "audio\\take1.wav", saved, expected },                       // saved on Windows
        { "audio/take1.wav", songs.getFullPathName(), expected },       // the project path names the folder
        { "audio/take1.wav", "", "audio/take1.wav" },                   // never saved
        { "audio/take1.wav", temp.getChildFile ("gone/demo.hxv").getFullPathName(), "audio/take1.wav" },
        { "/abs/kick.wav", saved, "/abs/kick.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored + " in " + c.projectFile);
        EXPECT_EQ (TrackLaneContent::resolveClipPath (c.stored, c.projectFile), c.expected);
    }

    addAudioClip (audioTrack, "t", "Take", 0.0, 1.0, 0.0, "audio/take1.wav");
    // Saving gives the project a file path, from which the lane then resolves the clip's stored
    // relative path.
    ASSERT_TRUE (project.getFile().saveToFile (juce::File (saved)).wasOk());
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);
    EXPECT_EQ (lane.getAudioClips().front().path, expected);
}

TEST_F (AudioLaneTest, HitZonesPickFadesEdgesAndBodies)
{
    addAudioClip (audioTrack, "wide", "Wide", 0.0, 2.0);    // x 0..200
    addAudioClip (audioTrack, "narrow", "N", 8.0, 0.2);     // x 400..420: no fade zones
    // Added last and overlapping "wide" from x 150 to 200, so a point in that range tells which
    // clip is on top.
    addAudioClip (audioTrack, "over", "Over", 3.0, 2.0);    // x 150..350, over "wide"
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);

    struct Case
    {
        float x, y;
        const char* id;
        int mode;
    };
    const Case cases[] = {
        { 5.0f, 10.0f, "wide", TrackLaneContent::fadeInDrag },      // fade-in handle at the left top
        { 5.0f, 60.0f, "wide", TrackLaneContent::leftEdgeDrag },    // below the top zone: the edge
        { -3.0f, 60.0f, "wide", TrackLaneContent::leftEdgeDrag },   // 4 px of slack before the edge
        { 80.0f, 60.0f, "wide", TrackLaneContent::moveDrag },
        { 155.0f, 60.0f, "over", TrackLaneContent::leftEdgeDrag },  // the later clip wins
        { 190.0f, 60.0f, "over", TrackLaneContent::moveDrag },
        { 345.0f, 10.0f, "over", TrackLaneContent::fadeOutDrag },
        { 397.0f, 60.0f, "narrow", TrackLaneContent::leftEdgeDrag }, // 3 px left of the edge
        { 403.0f, 10.0f, "narrow", TrackLaneContent::leftEdgeDrag },
        { 410.0f, 10.0f, "narrow", TrackLaneContent::moveDrag },
        { 418.0f, 10.0f, "narrow", TrackLaneContent::rightEdgeDrag },
        { 600.0f, 60.0f, "", TrackLaneContent::noDrag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        const auto hit = lane.hitTestAudioClip ({ c.x, c.y });
        // An empty id is the answer for a point over no clip.
        EXPECT_EQ (hit.clipId, c.id);
        EXPECT_EQ (hit.mode, c.mode);

        // Ordered like the drag modes, because the mode is used as the index: none, move, the two
        // edges, the two fades. A mode inserted in between would shift the expected cursors.
        const juce::MouseCursor::StandardCursorType cursors[] = {
            juce::MouseCursor::NormalCursor,          juce::MouseCursor::DraggingHandCursor,
            juce::MouseCursor::LeftRightResizeCursor, juce::MouseCursor::LeftRightResizeCursor,
            juce::MouseCursor::PointingHandCursor,    juce::MouseCursor::PointingHandCursor
        };
        lane.mouseMove (mouseEvent (lane, { c.x, c.y }, {}, { c.x, c.y }));
        EXPECT_TRUE (lane.getMouseCursor() == juce::MouseCursor (cursors[c.mode]));
    }
}

TEST_F (AudioLaneTest, EdgeDragsTrimAgainstTheSourceAsOneStep)
{
    // At beat 0.5 with 10 s of source before it: it can reach back only to beat 0, 0.25 s.
    addAudioClip (audioTrack, "a", "A", 0.5, 2.0, 10.0);
    addAudioClip (audioTrack, "b", "B", 8.0, 2.0, 0.0); // x 400..600, no spare source at all
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);

    // The left edge lies at x 25, so the pointer asks for far more than there is. The clip starts
    // 0.25 s earlier, the offset drops from 10 to 9.75 and the duration grows by the same 0.25, so
    // the audio stays where it was in time.
    drag (lane, { 26.0f, 60.0f }, { -300.0f, 60.0f });
    EXPECT_DOUBLE_EQ (prop ("a", IDs::startBeats), 0.0);
    EXPECT_NEAR (prop ("a", IDs::sourceOffsetSeconds), 9.75, 1.0e-9);
    EXPECT_NEAR (prop ("a", IDs::durationSeconds), 2.25, 1.0e-9);
    EXPECT_EQ (undoNames(), juce::StringArray ("Trim Audio Clip"));
    // Emptied so that canUndo below answers for the next drag alone.
    project.getUndoManager().clearUndoHistory();

    // Nothing before the source start: the left edge cannot extend.
    drag (lane, { 402.0f, 60.0f }, { 300.0f, 60.0f });
    EXPECT_DOUBLE_EQ (prop ("b", IDs::startBeats), 8.0);
    // A drag that ends up changing nothing must not leave an undo step behind.
    EXPECT_FALSE (project.getUndoManager().canUndo());

    // The right edge stops at the end of the source (offset + duration when nothing else is known).
    drag (lane, { 598.0f, 60.0f }, { 900.0f, 60.0f });
    EXPECT_DOUBLE_EQ (prop ("b", IDs::durationSeconds), 2.0);
    EXPECT_FALSE (project.getUndoManager().canUndo());

    // Shortening from the right snaps the end to the grid: from beat 12 back 0.7 beat lands on 11.
    drag (lane, { 598.0f, 60.0f }, { 563.0f, 60.0f });
    // From beat 8 to beat 11 is 3 beats, at 0.5 s each 1.5 s.
    EXPECT_NEAR (prop ("b", IDs::durationSeconds), 1.5, 1.0e-9);
    EXPECT_EQ (undoNames(), juce::StringArray ("Trim Audio Clip"));
}

TEST_F (AudioLaneTest, FadeDragsStopAtTheDurationAndPushTheOtherFade)
{
    addAudioClip (audioTrack, "a", "A", 0.0, 2.0);
    // Written without the undo manager, so the one step named below belongs to the drag.
    clipNode ("a").setProperty (IDs::fadeOutSeconds, 0.5, nullptr);
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);

    drag (lane, { 3.0f, 10.0f }, { 700.0f, 10.0f });
    // The drag covers 697 px, or 6.97 s, and is held to the clip's 2 s. The two fades together may
    // not exceed the duration, so the fade-out of 0.5 s is pushed to 0. Both changes form a single
    // undo step.
    EXPECT_DOUBLE_EQ (prop ("a", IDs::fadeInSeconds), 2.0);
    EXPECT_DOUBLE_EQ (prop ("a", IDs::fadeOutSeconds), 0.0);
    EXPECT_EQ (undoNames(), juce::StringArray ("Set Audio Clip Fades"));
}

TEST_F (AudioLaneTest, MovesSnapUnlessAltAndTinyMovesMakeNoEdit)
{
    addAudioClip (audioTrack, "a", "A", 2.0, 2.0); // x 100..300
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);

    drag (lane, { 150.0f, 60.0f }, { 220.0f, 60.0f });
    // 70 px are 1.4 beats, so the clip would start at 3.4 and snaps to 3. With Alt it keeps 3.4.
    EXPECT_DOUBLE_EQ (prop ("a", IDs::startBeats), 3.0);
    // Puts the clip back at beat 2, so that the Alt drag starts from the same place.
    project.getUndoManager().undo();
    drag (lane, { 150.0f, 60.0f }, { 220.0f, 60.0f }, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (prop ("a", IDs::startBeats), 3.4, 1.0e-9);
    project.getUndoManager().undo();
    EXPECT_EQ (calls.audioSelections.back(), "a");

    // Alt turns snapping off, so it isn't the grid that swallows this movement; a shift this small
    // has to count as none.
    drag (lane, { 150.0f, 60.0f }, { 150.00001f, 60.0f }, juce::ModifierKeys::altModifier);
    EXPECT_FALSE (project.getUndoManager().canUndo());

    // Delete removes the selected clip and clears the selection first.
    // A unit test of the lane's own key map: which keys it takes.
    EXPECT_TRUE (lane.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_FALSE (clipNode ("a").isValid());
    EXPECT_TRUE (lane.getSelectedAudioClip().isEmpty());
    // The undone moves are gone from the list, since a new edit drops what could have been redone.
    EXPECT_EQ (undoNames(), juce::StringArray ("Delete Audio Clip"));
}

TEST_F (AudioLaneTest, ClipMenuOffersGainPresetsAndSplitsOnlyWithRoomOnBothSides)
{
    addAudioClip (audioTrack, "a", "A", 4.0, 2.0);
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);
    auto clip = lane.getAudioClips().front();

    // The clip runs from 2.0 to 4.0 s. At 2.04 s the left part would be too short, so splitting is
    // listed but disabled; 3.0 s leaves a full second on either side.
    lane.setPlayheadSeconds (2.04); // 0.04 s inside
    EXPECT_EQ (menuTexts (lane.buildAudioClipMenu (clip)),
               juce::StringArray ({ "-Split at Playhead", "+12 dB", "+6 dB", "+3 dB", "0 dB (Unity)", "-3 dB", "-6 dB",
                                    "-12 dB", "Custom Gain (0.0 dB)...", "-Reset Fades", "Mute Clip", "Duplicate Clip",
                                    "Delete Clip" }));

    lane.setPlayheadSeconds (3.0);
    const auto enabled = menuTexts (lane.buildAudioClipMenu (clip));
    EXPECT_TRUE (enabled.contains ("Split at Playhead"));

    // Items run their project edits; duplicate starts where the clip ends.
    lane.performAudioClipMenuItem (clip, 105, 6.0, 120.0);   // -6 dB
    lane.performAudioClipMenuItem (clip, 3, 6.0, 120.0);     // mute
    lane.performAudioClipMenuItem (clip, 4, 6.0, 120.0);     // duplicate
    // The clip passed in was read before these edits and still shows the old gain and mute state.
    // The items are run one after another without a new read.
    lane.performAudioClipMenuItem (clip, 1, 6.0, 120.0);     // split at beat 6
    EXPECT_DOUBLE_EQ (prop ("a", IDs::gainDb), -6.0);
    EXPECT_TRUE ((bool) clipNode ("a").getProperty (IDs::clipMuted));
    const auto clips = lane.getAudioClips();
    ASSERT_EQ (clips.size(), 3u);
    // The list follows the order of adding, not the start: the duplicate at 4 + 4 = 8 comes
    // second, ahead of the right half made by the split at beat 6.
    EXPECT_DOUBLE_EQ (clips[1].startBeats, 8.0);
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Set Audio Clip Gain", "Toggle Audio Clip Mute", "Duplicate Audio Clip",
                                                 "Split Audio Clip" }));

    // Read again because the menu ticks the gain of the clip it is given, and the earlier copy
    // still says 0 dB.
    clip = lane.getAudioClips().front();
    const auto ticked = [&]
    {
        juce::StringArray texts;
        const auto menu = lane.buildAudioClipMenu (clip);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                texts.add (it.getItem().text);
        return texts;
    };
    EXPECT_EQ (ticked(), juce::StringArray ("-6 dB"));
    EXPECT_TRUE (menuTexts (lane.buildAudioClipMenu (clip)).contains ("Unmute Clip"));

    lane.setSelectedAudioClip ("a");
    // The selection is set just before, to show that deleting from the menu clears it as the key
    // does.
    lane.performAudioClipMenuItem (clip, 5, 0.0, 120.0);
    EXPECT_FALSE (clipNode ("a").isValid());
    EXPECT_TRUE (lane.getSelectedAudioClip().isEmpty());
}

TEST_F (AudioLaneTest, GainDialogClampsAndReadsNonNumbersAsZero)
{
    addAudioClip (audioTrack, "a", "A", 0.0, 2.0);
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);

    struct Case
    {
        const char* typed;
        double expected;
    };
    // The order matters for "abc": it follows -4.5, so a result of 0 shows that zero was written
    // and not left over. Values outside -12 to 12 are held to the nearer limit.
    const Case cases[] = { { "20", 12.0 }, { "-4.5", -4.5 }, { "abc", 0.0 }, { "-99", -12.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        lane.showClipGainDialog (lane.getAudioClips().front());
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Clip Gain");
        dialog->getTextEditor ("gain")->setText (c.typed);
        // Ends the box with result 1, as its confirming button would. The gain is set when that
        // result is delivered.
        dialog->exitModalState (1);
        ASSERT_TRUE (testsupport::handlePostedMessages()); // the box's answer comes as a message
        EXPECT_DOUBLE_EQ (prop ("a", IDs::gainDb), c.expected);
    }
}

TEST_F (AudioLaneTest, LaneMenuReportsImportExpandAndDeleteAfterwardsEvenWhenTheLaneGoes)
{
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);
    EXPECT_EQ (menuTexts (lane.buildAudioLaneMenu()),
               juce::StringArray ({ "Import Audio File...", "Expand Audio Controls (Trim / HPF / Phase)", "Delete Audio Track" }));

    lane.performAudioLaneMenuItem (1, 6.0);
    lane.performAudioLaneMenuItem (2, 6.0);
    EXPECT_EQ (calls.imports, (std::vector<double> { 6.0 }));
    EXPECT_EQ (calls.expandToggles, (std::vector<int> { audioTrack }));

    // The owner deletes the lane from inside the delete request.
    int deleted = -1;
    lane.onDeleteTrackRequested = [this, &deleted] (int index)
    {
        // The index is stored first, since clearing the lanes destroys the lane that holds this
        // callback. After the request the lane reference is dead, so the checks below read just
        // the local number and the list.
        deleted = index;
        lanes.clear();
    };
    lane.performAudioLaneMenuItem (3, 0.0);
    EXPECT_EQ (deleted, audioTrack);
    EXPECT_TRUE (lanes.empty());
}

TEST_F (AudioLaneTest, InputRowWritesTheTrackAndLoadsWithoutUndo)
{
    auto track = project.getTracks().getTrack (audioTrack);
    // A stored mode outside the list must still show a valid entry, here "120 Hz", and a missing
    // monitor mode shows "Auto". Loading such values must not write corrected ones to the project.
    track.setProperty (IDs::hpfMode, 7, nullptr);
    track.removeProperty (IDs::monitorMode, nullptr);
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane, 1200, 216);
    lane.setExpanded (true);

    EXPECT_EQ (lane.getHpfBox().getText(), "120 Hz");
    EXPECT_EQ (lane.getMonitorBox().getText(), "Auto");
    EXPECT_FALSE (project.getUndoManager().canUndo());
    EXPECT_TRUE (lane.getTrimSlider().isVisible());

    int storedWhenCalled = -1;
    lane.onInputMonitorModeChanged = [&] (int index, int mode)
    {
        // Read inside the callback to show that the new mode is on the track before the owner is
        // told of it.
        storedWhenCalled = project.getTracks().getTrack (index).getProperty (IDs::monitorMode);
        calls.monitorModes.push_back ({ index, mode });
    };
    // Box ids are the mode plus 1, because a ComboBox uses id 0 for no selection: id 3 stores mode
    // 2, and id 2 of the filter box stores mode 1.
    lane.getMonitorBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (calls.monitorModes, (std::vector<std::pair<int, int>> { { audioTrack, 2 } }));
    EXPECT_EQ (storedWhenCalled, 2);

    lane.getHpfBox().setSelectedId (2, juce::sendNotificationSync);
    // The phase button is pressed with a real click, which needs the lane to be on screen.
    testsupport::UserInput::showOnDesktop (lane);
    testsupport::UserInput::click (lane.getPhaseButton());
    lane.getTrimSlider().setValue (6.5, juce::sendNotificationSync);
    EXPECT_EQ ((int) track.getProperty (IDs::hpfMode), 1);
    EXPECT_TRUE ((bool) track.getProperty (IDs::phaseInvert));
    EXPECT_DOUBLE_EQ ((double) track.getProperty (IDs::inputTrimDb), 6.5);
    // Monitor, filter, phase and trim each make a step of their own.
    EXPECT_EQ (undoNames().size(), 4);

    project.getUndoManager().clearUndoHistory();
    const auto* slider = &lane.getTrimSlider();
    lane.getTrimSlider().mouseDoubleClick (mouseEvent (lane.getTrimSlider(), slider->getLocalBounds().getCentre().toFloat(),
                                                       juce::ModifierKeys::altModifier, {}, 2));
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // The trim returns from 6.5 to 0 as one undo step. The value is read after the posted messages
    // have run.
    EXPECT_DOUBLE_EQ ((double) track.getProperty (IDs::inputTrimDb), 0.0);
    EXPECT_EQ (undoNames(), juce::StringArray ("Update Audio Track Parameter"));

    // Loading the row again writes nothing back.
    lane.setTrackIndex (audioTrack);
    // The count stays at the one step of the double click.
    EXPECT_EQ (undoNames().size(), 1);
}

TEST_F (AudioLaneTest, InputRowStaysAtTheVisibleLeftEdgeAndIsSqueezedFromTheRight)
{
    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane, 1200, 216);
    lane.setExpanded (true);
    EXPECT_EQ (lane.getTrimSlider().getWidth(), 166);
    // The sum, 480, is the position after the margin, labels, controls and gaps to the left of the
    // monitor box; changing one of those widths moves this box.
    EXPECT_EQ (lane.getMonitorBox().getX(), 8 + 34 + 4 + 166 + 12 + 30 + 4 + 78 + 12 + 68 + 12 + 48 + 4);

    lane.setVisibleArea (1000, 800);
    // With the view starting at 1000 in a lane of 1200, only 200 px are left. The slider begins at
    // 1000 + 8 + 34 + 4 = 1046 and ends 8 px before the edge, so it shrinks from 166 to 146, and
    // the controls after it get no width.
    EXPECT_EQ (lane.getTrimSlider().getBounds(), juce::Rectangle<int> (1046, 6, 146, 24));
    EXPECT_EQ (lane.getHpfBox().getWidth(), 0);
    EXPECT_EQ (lane.getMonitorBox().getWidth(), 0);

    lane.setExpanded (false);
    EXPECT_FALSE (lane.getTrimSlider().isVisible());
}

TEST_F (AudioLaneTest, SnapshotOfAudioLanes)
{
    const auto stereo = writeSine (temp.getChildFile ("drums.wav"), 6.0, 2);
    const auto mono = writeSine (temp.getChildFile ("vox.wav"), 4.0, 1);
    const auto broken = temp.getChildFile ("broken.wav");
    broken.replaceWithText ("this is no audio file at all");

    addAudioClip (audioTrack, "d", "Drums", 0.0, 6.0, 0.0, stereo.getFullPathName());
    clipNode ("d").setProperty (IDs::fadeInSeconds, 0.8, nullptr);
    clipNode ("d").setProperty (IDs::fadeOutSeconds, 1.5, nullptr);
    addAudioClip (audioTrack, "v", "Vox", 14.0, 3.0, 0.5, mono.getFullPathName());
    clipNode ("v").setProperty (IDs::gainDb, -3.5, nullptr);
    clipNode ("v").setProperty (IDs::clipMuted, true, nullptr);
    addAudioClip (audioTrack, "x", "Broken", 22.0, 2.0, 0.0, broken.getFullPathName());
    const int second = addAudioTrack ("Audio 2", false);
    addAudioClip (second, "s", "Vox", 2.0, 4.0, 0.0, mono.getFullPathName());
    clipNode ("s").setProperty (IDs::gainDb, 6.0, nullptr);
    const int empty = addAudioTrack ("Audio 3", false);

    juce::Component stack;
    stack.setSize (1200, 92 + 216 + 92);
    auto& top = makeLane (audioTrack, TrackLaneContent::audioLane, 1200, 92);
    top.setSelectedAudioClip ("d");
    top.setTrackInfo ("Audio 1", 0xff2196f3, true);
    auto& expanded = makeLane (second, TrackLaneContent::audioLane, 1200, 216);
    expanded.setExpanded (true);
    makeLane (empty, TrackLaneContent::audioLane, 1200, 92);

    int y = 0;
    for (auto& lane : lanes)
    {
        // The stack shows the lanes without owning them; they stay in the fixture's list and
        // outlive this local component.
        stack.addAndMakeVisible (*lane);
        lane->setTopLeftPosition (0, y);
        y += lane->getHeight();
    }

    // The first paint asks; the summaries arrive from the worker and repaint the lanes.
    stack.createComponentSnapshot (stack.getLocalBounds());
    // Four clips use three files, yet two entries are expected: both Vox clips share one, and the
    // broken file adds none.
    ASSERT_TRUE (testsupport::runUntil ([this] { return cache.getNumPending() == 0 && cache.getNumEntries() == 2; }));

    const auto file = testsupport::writeSnapshot (stack, "arrangement_audio_lanes");
    EXPECT_TRUE (file.existsAsFile());
    // The failed read is remembered, so asking again gives a definite answer instead of a pending
    // one.
    EXPECT_EQ (cache.lookup (-1, "x", broken.getFullPathName(), engine).status, UI::ClipWaveformCache::Status::failed);
}

TEST_F (AudioLaneTest, ARunningRecordingShowsAsARedClipFromItsFirstMoment)
{
    const int id = project.getTracks().getAudioTrackId (audioTrack);
    auto& tracks = engine.getAudioTrackEngine();
    // The engine track gets the project's id for this track, which is how the lane finds the
    // recording that belongs to it.
    tracks.addTrack ("Audio 1", id);
    tracks.setTrackArmed (id, true);
    ASSERT_TRUE (tracks.startRecording (temp.getChildFile ("takes"), 4.0, 120.0, 48000.0, 0))
        << tracks.getLastRecordingError();

    auto& lane = makeLane (audioTrack, TrackLaneContent::audioLane);
    const auto image = lane.createComponentSnapshot (lane.getLocalBounds());
    testsupport::writeSnapshot (lane, "arrangement_audio_lane_recording");
    // The image is already taken, so the recording can end before its pixels are checked.
    tracks.stopRecording (false);

    // Nothing written yet: 18 px wide at beat 4 (x 200), with a red header and no empty-lane hint.
    const auto header = image.getPixelAt (208, 12);
    EXPECT_GT (header.getRed(), 180);
    EXPECT_LT (header.getGreen(), 110);
    // x 230 lies to the right of the 18 px clip, so it must look like the empty lane at 700.
    EXPECT_EQ (image.getPixelAt (230, 12), image.getPixelAt (700, 12));
    EXPECT_EQ (image.getPixelAt (14, 46), image.getPixelAt (700, 46)); // no hint text
}
