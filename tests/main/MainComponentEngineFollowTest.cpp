#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "LiveMixOracle.h"
#include "OfflineWindowFixture.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/EngineMidiRefresh.h"
#include "main/common/TrackEngineSync.h"
#include "main/files/WavBounce.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/PostedMessages.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/VisualizationPanel.h"

using testsupport::runUntil;

// What the window plays follows the project tree: an edit made in a panel, and its undo, are
// heard in the live export.

namespace
{
namespace IDs = Project::IDs;

const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);

class MainComponentEngineFollowTest : public testsupport::OfflineWindowTest
{
protected:
    void SetUp() override
    {
        OfflineWindowTest::SetUp();

        // A short line on the keys track, so that a moved note changes what plays.
        for (int step = 0; step < 4; ++step)
            project().getNotes().addNote (60 + step * 2, step * 1.0, 0.5, 100, 1);

        project().getUndoManager().clearUndoHistory();
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    juce::ValueTree firstNote() { return project().getTree().getChildWithName (IDs::NOTES).getChild (0); }

    juce::AudioBuffer<float> exportLiveMix (const juce::String& name)
    {
        // The coalesced MIDI rebuild runs on a later message.
        EXPECT_TRUE (runUntil ([&] { return ! window->getMidiRefresh().isPosted() && ! window->getMidiRefresh().isPending(); }));
        const auto file = temp.getChildFile (name + ".wav");
        window->getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
        EXPECT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Exported")
                                            || window->getStatusText().startsWith ("Failed"); },
                               60000));
        EXPECT_TRUE (window->getStatusText().startsWith ("Exported")) << window->getStatusText();
        return testsupport::readAudioFile (file);
    }

    static bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (channel, i) != b.getSample (channel, i))
                    return false;

        return true;
    }

    /** The piano roll of the keys track, in the window as the user opens it. */
    PianoRollComponent& showKeysPianoRoll()
    {
        auto& workspace = *window->getWorkspace();
        workspace.setViewMode (1);
        auto& roll = *workspace.getPianoRoll();
        roll.setActiveTrack (1);
        testsupport::handlePostedMessages();
        roll.flushPendingRebuild();
        return roll;
    }

    /** A press on the note, a drag and the release, through the display as a hand gives them. */
    static void dragInRoll (PianoRollComponent& roll, juce::Point<float> from, juce::Point<float> to)
    {
        testsupport::UserInput::drag (roll, from.roundToInt(), (to - from).roundToInt());
    }

    /** The engine's events as text, leaving out the start of a note of that key at one time and
        its end at another. */
    std::vector<juce::String> playedEventsWithout (int key, double onSeconds, double offSeconds)
    {
        std::vector<juce::String> lines;
        const auto at = [] (const juce::MidiMessage& m, double t) { return std::abs (t - m.getTimeStamp()) < 1.0e-9; };

        for (const auto* holder : engine.getMidiPlayer().copyEvents())
        {
            const auto& m = holder->message;
            const bool left = m.getNoteNumber() == key
                              && ((m.isNoteOn() && at (m, onSeconds)) || (m.isNoteOff() && at (m, offSeconds)));

            if (! left)
                lines.push_back (juce::String (m.getTimeStamp(), 9) + " " + m.getDescription());
        }

        return lines;
    }

    static juce::Point<float> pointOf (const PianoRollComponent& roll, double beat, int key)
    {
        return { roll.timeToX (beat * 60.0 / roll.getBpm()) + 4.0f, roll.keyToY (key) + roll.getRowHeight() * 0.5f };
    }
};
} // namespace

// A note dragged to another time and pitch is heard in the export, and Ctrl+Z takes it out again.
TEST_F (MainComponentEngineFollowTest, ANoteDraggedInThePianoRollIsHeardAndItsUndoToo)
{
    const auto before = exportLiveMix ("before");
    ASSERT_GT (before.getNumSamples(), 0);

    auto& roll = showKeysPianoRoll();
    dragInRoll (roll, pointOf (roll, 0.0, 60), pointOf (roll, 2.5, 55));
    ASSERT_NE ((int) firstNote().getProperty (IDs::n), 60) << "the drag moved the note";
    ASSERT_EQ (project().getUndoManager().getUndoDescription(), "Move Note");

    const auto moved = exportLiveMix ("moved");
    EXPECT_FALSE (sameAudio (moved, before)) << "the moved note is heard";
    testsupport::writeSnapshot (*window, "MainComponentEngineFollow_NoteMoved_1100x700");

    // Ctrl+Z typed after the drag, with the keyboard wherever the drag left it.
    testsupport::UserInput::press (*window, undoKey);
    ASSERT_TRUE (runUntil ([&] { return (int) firstNote().getProperty (IDs::n) == 60; }, 30000));
    EXPECT_TRUE (sameAudio (exportLiveMix ("undone"), before)) << "the undo is heard";
}

// A mixer fader step sends the volume alone: a slot that the stem audition silenced stays silent
// while the user moves the fader, and the engine plays the volume the project holds.
TEST_F (MainComponentEngineFollowTest, AFaderStepSendsOnlyTheVolumeToTheEngine)
{
    auto* strip = window->getMixer()->getStrip (1);
    ASSERT_NE (strip, nullptr);
    auto* slot = engine.getSlots().getTrackSlot (getTrackMidiChannel (project(), 1));
    ASSERT_NE (slot, nullptr);
    slot->setMute (true); // the audition's own silence, which the project does not hold

    strip->getFader().setValue (0.875, juce::sendNotificationSync);

    const float volume = (float) (double) project().getTracks().getTrack (1).getProperty (IDs::volume);
    EXPECT_NEAR (volume, 1.9952623f, 1.0e-4f);
    EXPECT_FLOAT_EQ (slot->getVolume(), volume);
    EXPECT_TRUE (slot->isMuted()) << "the fader step sent the track's mute again";
}

// In a song of sixteen tracks, a note moved on one of them is heard in the export and plays what a
// reopened copy plays, while every other event stays as it was; its undo gives the first export back.
TEST_F (MainComponentEngineFollowTest, ANoteMovedInAManyTrackSongChangesThatNoteAloneAndItsUndoToo)
{
    // The song's own tempo, which a reopened copy plays too.
    project().getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr).setProperty (IDs::bpm, 120.0, nullptr);

    for (int t = 4; t < 16; ++t)
        project().getTracks().addMidiTrack ("Part " + juce::String (t + 1), "default_sine", false);

    for (int t = 0; t < 16; ++t)
        for (int step = 0; step < 6; ++step)
            project().getNotes().addNote (48 + (t * 5 + step) % 24, step * 0.5, 0.5, 70 + t, t);

    project().getUndoManager().clearUndoHistory();
    ASSERT_TRUE (runUntil ([&] { return testsupport::LiveMixOracle::settled (appState, engine); }, 60000));

    // Track 10's third note is the only 71 at beat 1; it goes to beat 2.25 as an 80.
    const double secondsPerBeat = 60.0 / project().getGeneration().getBpm (120.0);
    juce::ValueTree moving;
    for (const auto& note : project().getTree().getChildWithName (IDs::NOTES))
        if ((int) note.getProperty (IDs::c) == 9 && (double) note.getProperty (IDs::s) == 1.0)
            moving = note;
    ASSERT_EQ ((int) moving.getProperty (IDs::n), 71);

    const auto before = exportLiveMix ("many-before");
    const auto othersBefore = playedEventsWithout (71, secondsPerBeat, 1.5 * secondsPerBeat);
    const auto allBefore = playedEventsWithout (-1, 0.0, 0.0);

    project().getUndoManager().beginNewTransaction ("Move Note");
    project().getNotes().moveNote (moving, 2.25, 80);
    ASSERT_TRUE (runUntil ([&] { return ! window->getMidiRefresh().isPosted(); }, 30000));
    EXPECT_FALSE (window->getMidiRefresh().lastRebuildWasWhole()) << "the drag rebuilt every track";
    EXPECT_EQ (playedEventsWithout (80, 2.25 * secondsPerBeat, 2.75 * secondsPerBeat), othersBefore)
        << "an event of another note changed";
    EXPECT_FALSE (sameAudio (exportLiveMix ("many-moved"), before)) << "the moved note is heard";

    ASSERT_TRUE (project().getUndoManager().undo());
    ASSERT_EQ ((int) moving.getProperty (IDs::n), 71);
    ASSERT_TRUE (runUntil ([&] { return ! window->getMidiRefresh().isPosted(); }, 30000));
    EXPECT_EQ (playedEventsWithout (-1, 0.0, 0.0), allBefore);
    EXPECT_TRUE (sameAudio (exportLiveMix ("many-undone"), before)) << "the undo is heard";

    // Moved again, the running window plays what the same song saved and opened again plays.
    ASSERT_TRUE (project().getUndoManager().redo());
    const auto oracleFolder = temp.getChildFile ("oracle");
    ASSERT_TRUE (oracleFolder.createDirectory());
    testsupport::LiveMixOracle oracle (*window, appState, engine, oracleFolder);
    const auto redone = oracle.check ("many-redone");
    EXPECT_EQ (redone.problem, "") << "the running engine plays what a reopened copy does not";
    EXPECT_FALSE (sameAudio (redone.live, before)) << "the redone move is heard";
}
