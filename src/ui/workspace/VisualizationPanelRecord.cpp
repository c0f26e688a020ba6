/*
 * Keeps the track headers, the pad deck and the engine in agreement about recording, whichever of
 * them the user switched. Header switches, deck mode requests and deck state reports each have
 * their own entry point, which updates the other sides while recordTargetSyncing is set. When a
 * pass goes from active to off, finishRecordingPass() runs once the guard is restored.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "project/ProjectState.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "util/ThreadChecks.h"

#include <utility>

namespace
{
constexpr const char* recordOnText = "Record ON: MIDI/Pad hits record into active track";
} // namespace

bool VisualizationPanel::wasRecordPassActive() const
{
    // One of the four flags is enough. It has to be asked before any switch is changed, or the end
    // of a pass would go unnoticed.
    return trackRecordActive || padDeck->isRecordOn() || padDeck->isOverdubOn() || engine.getTransport().isMidiRecordMode();
}

void VisualizationPanel::recordArmToggled (int trackIndex, bool armed) { applyHeaderRecordSwitch (trackIndex, armed, false); }

void VisualizationPanel::overdubToggled (int trackIndex, bool on) { applyHeaderRecordSwitch (trackIndex, on, true); }

void VisualizationPanel::applyHeaderRecordSwitch (int trackIndex, bool on, bool overdubSwitch)
{
    // Calls that come back while another switch is being applied stop here, which prevents a loop.
    // Audio tracks and negative indices are refused.
    if (recordTargetSyncing || trackIndex < 0
        || appState.getProjectState().getTracks().isAudioTrackIndex (trackIndex))
        return;

    const bool wasActive = wasRecordPassActive();
    // The old value is kept and put back at the end instead of simply clearing the flag.
    const bool oldGuard = std::exchange (recordTargetSyncing, true);

    if (on)
    {
        // The track is selected before it becomes the record target, so the takes land on the
        // track the user sees. Exactly one of record and overdub ends up on.
        if (arrangement->getSelectedTrack() != trackIndex)
            arrangement->selectTrack (trackIndex);

        trackSelected (trackIndex);
        arrangement->setRecordTargetTrack (trackIndex, !overdubSwitch, overdubSwitch);
        padDeck->setRecordSwitch (!overdubSwitch);
        padDeck->setOverdubSwitch (overdubSwitch);
        engine.getPlayback().setMidiRecordMode (true);
        padDeck->refreshButtonStates();
        padDeck->refreshControllerLeds (false);
        padDeck->setStatusMessage (overdubSwitch ? "Overdub ON: layering new hits over existing track notes"
                                                 : recordOnText);
        padDeck->notifyPadRecordStateChanged (padDeck->getBoundTrack(), padDeck->isRecordOn(), padDeck->isOverdubOn());
        trackRecordActive = true;
    }
    else
    {
        // Switching off clears the target whichever track's header asked for it.
        arrangement->setRecordTargetTrack (-1, false, false);
        // Held pads are let go while the deck's switches and the engine's record mode are still
        // on; both are turned off afterwards.
        padDeck->releaseAllHeldPads();
        padDeck->setRecordSwitch (false);
        padDeck->setOverdubSwitch (false);
        engine.getPlayback().setMidiRecordMode (false);
        padDeck->refreshButtonStates();
        padDeck->refreshControllerLeds (false);
        padDeck->setStatusMessage (overdubSwitch ? "Overdub OFF" : "Record OFF");
        padDeck->notifyPadRecordStateChanged (padDeck->getBoundTrack(), false, false);
        trackRecordActive = false;
    }

    recordTargetSyncing = oldGuard;

    // Changing from record to overdub keeps on true, so the pass continues and nothing is
    // finished.
    if (wasActive && !on)
        finishRecordingPass();
}

void VisualizationPanel::setPadRecordMode (bool record, bool overdub)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (recordTargetSyncing)
        return;

    const bool wasActive = wasRecordPassActive();
    const bool on = record || overdub;
    // Record wins if both are requested: true and true gives plain record, with overdub off.
    const bool overdubOnly = overdub && !record;
    const bool oldGuard = std::exchange (recordTargetSyncing, true);

    // Recording follows the track open in the roll, then the selected one, then track 0.
    const int target = pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack() : juce::jmax (0, selectedTrack);
    arrangement->setRecordTargetTrack (on ? target : -1, record, overdubOnly);

    padDeck->setRecordMode (record,
                            overdubOnly,
                            record        ? recordOnText
                            : overdubOnly ? "Overdub ON: layering new hits over active track"
                                          : "Record/Overdub OFF");

    trackRecordActive = on;
    recordTargetSyncing = oldGuard;

    if (wasActive && !on)
        finishRecordingPass();
}

void VisualizationPanel::finishRecordingPass()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The callback is optional and runs before the listeners are asked to sync, so they see
    // whatever it has changed.
    if (onRecordingStopped != nullptr)
        onRecordingStopped();

    listeners.call ([] (Listener& l) { l.engineSyncRequested(); });
}

void VisualizationPanel::mpcPadStepInput (int note, int velocity)
{
    // The step is a fixed 0.25, whatever getGridStepBeats() would return.
    if (pianoRoll != nullptr)
        pianoRoll->stepInputNote (note, velocity, 0.25);
}

void VisualizationPanel::mpcTimingCorrectRequested (int division, double swing)
{
    if (pianoRoll != nullptr)
        pianoRoll->applyTimingCorrection (division, swing);
}

void VisualizationPanel::mpcPadRecordStateChanged (int trackIndex, bool record, bool overdub)
{
    if (recordTargetSyncing)
        return;

    // Only the panel's own flag is used here, since the deck's switches may already hold the new
    // state by the time it reports. After a header switch-off the flag is false, so a late report
    // does not finish the pass a second time.
    const bool wasActive = trackRecordActive;
    const bool on = record || overdub;
    const bool oldGuard = std::exchange (recordTargetSyncing, true);
    // The deck is the source of this change, so only the arrangement and the engine are updated.
    arrangement->setRecordTargetTrack (on ? juce::jmax (0, trackIndex) : -1, record, overdub && !record);
    engine.getPlayback().setMidiRecordMode (on);
    trackRecordActive = on;
    recordTargetSyncing = oldGuard;

    if (wasActive && !on)
        finishRecordingPass();
}
