#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "OfflineWindowFixture.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/common/TrackEngineSync.h"
#include "main/files/WavBounce.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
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
            project().addNote (60 + step * 2, step * 1.0, 0.5, 100, 1);

        project().getUndoManager().clearUndoHistory();
        testsupport::pumpMessages (50);
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    juce::ValueTree firstNote() { return project().getTree().getChildWithName (IDs::NOTES).getChild (0); }

    juce::AudioBuffer<float> exportLiveMix (const juce::String& name)
    {
        testsupport::pumpMessages (30); // the coalesced MIDI rebuild runs on a later message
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
        testsupport::pumpMessages (30);
        roll.flushPendingRebuild();
        return roll;
    }

    /** A press on the note, a drag and the release, through the display as a hand gives them. */
    static void dragInRoll (PianoRollComponent& roll, juce::Point<float> from, juce::Point<float> to)
    {
        testsupport::UserInput::drag (roll, from.roundToInt(), (to - from).roundToInt());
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
    auto* slot = engine.getTrackSlot (getTrackMidiChannel (project(), 1));
    ASSERT_NE (slot, nullptr);
    slot->setMute (true); // the audition's own silence, which the project does not hold

    strip->getFader().setValue (0.875, juce::sendNotificationSync);

    const float volume = (float) (double) project().getTrack (1).getProperty (IDs::volume);
    EXPECT_NEAR (volume, 1.9952623f, 1.0e-4f);
    EXPECT_FLOAT_EQ (slot->getVolume(), volume);
    EXPECT_TRUE (slot->isMuted()) << "the fader step sent the track's mute again";
}
