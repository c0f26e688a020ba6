/*
 * Decides what the record command means at this moment: cancel a count-in, stop an audio take,
 * punch MIDI in or out, or start a new audio take. A take starts at once or after a count-in, in
 * which case toggleRecording leaves startAfterCountIn set and a later timerTick makes the start.
 * Two further flags remember whether recording set the transport going, so that stopping a take
 * leaves a song that was already playing alone. The host does all that touches the views.
 */
#include "main/recording/RecordingCommands.h"

#include "engine/AudioEngine.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/Palette.h"
#include "ui/transport/SilentPlayback.h"
#include "util/ThreadChecks.h"

namespace IDs = Project::IDs;

namespace
{
constexpr juce::uint32 neutralColour = Palette::secondaryText;
constexpr juce::uint32 midiRecordingColour = 0xffff7043;
} // namespace

RecordingCommands::RecordingCommands (Host& h, Project::ProjectState& p, hxv::AudioEngine& e, bool& startPending)
    : host (h), project (p), engine (e), startAfterCountIn (startPending)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

juce::String RecordingCommands::countInStartText (int bars)
{
    // One bar gives "Count-In (1 bar)...", two give "Count-In (2 bars)...".
    return "Count-In (" + juce::String (bars) + " bar" + (bars > 1 ? "s" : "") + ")...";
}

juce::String RecordingCommands::countInSettingText (int bars)
{
    if (bars <= 0)
        return "Count-In: Off";

    return "Count-In: " + juce::String (bars) + " Bar" + (bars > 1 ? "s" : "");
}

juce::String RecordingCommands::recordedClipsText (int clips)
{
    // Zero takes the plural too: "Recorded 0 audio clips".
    return "Recorded " + juce::String (clips) + " audio clip" + (clips == 1 ? "" : "s");
}

bool RecordingCommands::isTransportPlaying() const
{
    return hxv::isRunning (engine.getTransport().getState());
}

bool RecordingCommands::isCountInRunning() const
{
    // The pending start counts as well, so a count that has ended can still be cancelled until the
    // tick that acts on it.
    return engine.getAudioTrackEngine().countInActive.load() || startAfterCountIn;
}

void RecordingCommands::resetCountIn()
{
    engine.getAudioTrackEngine().cancelCountIn();
    startAfterCountIn = false;
}

void RecordingCommands::toggleRecording()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& tracks = engine.getAudioTrackEngine();

    // Asked before anything else, so a second press during the count-in calls the start off and
    // does not begin another.
    if (isCountInRunning())
    {
        cancelCountIn();
        return;
    }

    if (engine.getPlayback().isRecordingAudio())
    {
        stopAudioRecording (stopTransportWithAudioRecording);
        return;
    }

    // With no device the transport never moves and no take fills: arm nothing and say where to
    // choose one. Nothing changed, so the transport's buttons stay as they were.
    if (playbackIsSilent (engine))
    {
        host.showRecordingStatus (noRecordingDeviceText(), Palette::error);
        return;
    }

    // Armed tracks settle the matter: the selection and the pads are looked at only when no track
    // is armed.
    if (! tracks.hasArmedTracks())
    {
        const int selected = host.selectedTrackForRecording();
        bool overdub = false;
        const bool midiActive = host.isPadRecordArmed (overdub) || engine.getTransport().isMidiRecordMode();

        // Recording goes to MIDI if the pads or the transport are armed for it, or if the selected
        // row is not an audio track. What remains below is an audio row or no selection.
        if (midiActive || (selected >= 0 && ! project.getTracks().isAudioTrackIndex (selected)))
        {
            toggleMidiRecording();
            return;
        }

        if (selected < 0)
        {
            host.showRecordingStatus ("Arm an Audio or MIDI/Sample Track [R] to record", Palette::warning);
            return;
        }

        project.getAudioClips().setAudioTrackParameter (selected, IDs::armed, true);
    }

    // Without an open device the engine records from its test input; opening one is its own call.
    if (engine.getDevice().isOpen())
    {
        const auto error = engine.getInputs().enableAudioInput (tracks.getRequiredInputChannels(), false);

        if (error.isNotEmpty())
        {
            host.showRecordingStatus (error, Palette::error);
            return;
        }
    }

    // Noted before the take can start the transport; asked later, it could no longer tell who had
    // started it.
    stopTransportWithAudioRecording = ! isTransportPlaying();
    const int bars = engine.getTransport().getCountInBars();

    // A count-in is made only from standstill. Over a playing song the take starts straight away,
    // whatever the bar setting.
    if (bars < 1 || isTransportPlaying())
    {
        startAudioRecording();
        return;
    }

    // Set before the host is told below, as the host passes this flag on to the sandbox.
    startAfterCountIn = true;
    // The count's tempo is held to 40 to 240 BPM, so a project at 300 is counted in at 240.
    tracks.startCountIn (
        bars,
        juce::jlimit (40.0, 240.0, project.getGeneration().getBpm (engine.getTransport().getBpm())));
    host.followRecordingForSandbox();
    host.showRecordingStatus (countInStartText (bars), Palette::warning);
    host.refreshRecordButton();
}

void RecordingCommands::toggleMidiRecording()
{
    const bool hasWorkspace = host.hasRecordingWorkspace();

    // Both must hold to punch out. Record mode with the transport at rest goes to the other
    // branch, which sets it playing.
    if (engine.getTransport().isMidiRecordMode() && isTransportPlaying())
    {
        if (hasWorkspace)
            host.setWorkspaceRecordSwitch (false, false);
        else
            engine.getPlayback().setMidiRecordMode (false);

        host.pushPendingTrackChanges();

        // Only a transport that MIDI recording started is stopped. If the song was already
        // playing, it plays on and this is a punch-out.
        if (transportStartedByMidiRecording)
        {
            transportStartedByMidiRecording = false;
            engine.getPlayback().stop();
            host.showRecordingStatus ("MIDI/Pad Recording stopped", neutralColour);
        }
        else
        {
            host.showRecordingStatus ("MIDI/Pad Recording punched out", neutralColour);
        }
    }
    else
    {
        bool overdub = false;
        // Called for its overdub answer alone; whether the pads are armed does not matter here.
        host.isPadRecordArmed (overdub);

        // Exactly one of the two switches goes on: overdub if the pads had it, plain record if
        // not.
        if (hasWorkspace)
            host.setWorkspaceRecordSwitch (! overdub, overdub);
        else
            engine.getPlayback().setMidiRecordMode (true);

        // Asked before play, since afterwards the transport would seem to have been running all
        // along.
        transportStartedByMidiRecording = ! isTransportPlaying();

        if (transportStartedByMidiRecording)
            engine.getPlayback().play();

        host.showRecordingStatus ("Recording MIDI / Pads...", midiRecordingColour);
    }

    host.refreshRecordButton();
}

void RecordingCommands::timerTick()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The exchange stands first so that the engine's signal is used up even when no start is
    // pending; left set, it could set off a later count-in's take too soon.
    if (engine.getAudioTrackEngine().countInFinished.exchange (false) && startAfterCountIn)
        startAudioRecording();
}

void RecordingCommands::startAudioRecording()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Cleared first, so the host calls below see a take and no longer a waiting start.
    startAfterCountIn = false;
    const auto folder = host.takeFolder();

    // Without a saved project the engine gets an empty folder name.
    if (engine.getPlayback().startRecording (folder == juce::File() ? juce::String() : folder.getFullPathName()))
    {
        host.followRecordingForSandbox();
        host.showRecordingStatus ("Recording Audio Track(s)...", Palette::error);
    }
    else
    {
        host.followRecordingForSandbox();
        // The input's status is preferred as the reason, then the engine's last recording error,
        // then a fixed text, so the message is never blank.
        auto text = engine.getInputs().getInputStatusText();

        if (text.isEmpty())
            text = engine.getAudioTrackEngine().getLastRecordingError();

        host.showRecordingStatus (text.isNotEmpty() ? text : "Could not start Audio Track recording", Palette::error);
    }

    host.refreshRecordButton();
}

void RecordingCommands::stopAudioRecording (bool stopTransport)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    resetCountIn();

    // The engine reads and clears its flag in one exchange and tells its listeners.
    const auto takes = engine.getPlayback().stopRecording (false);
    host.followRecordingForSandbox();

    // The takes are already collected by now, so stopping the transport cannot cut them short.
    if (stopTransport && isTransportPlaying())
        engine.getPlayback().stop();

    if (takes.empty())
    {
        host.showRecordingStatus ("Recording stopped (no audio captured)", neutralColour);
    }
    else
    {
        // Opens an undo step of its own, so the clips do not join the edit made before them.
        project.getUndoManager().beginNewTransaction ("Record Audio Take");
        int added = 0;

        for (const auto& take : takes)
        {
            const auto track = project.getAudioClips().getTrackByAudioTrackId (take.trackId);

            // A take whose track has gone from the project, or has no row, adds no clip. The
            // status counts clips really added: three takes with one track gone read "Recorded 2
            // audio clips".
            if (! track.isValid() || ! track.hasProperty (IDs::index))
                continue;

            const auto& c = take.clip;
            const auto clip = project.getAudioClips().addAudioClip ((int) track.getProperty (IDs::index), c.clipId, c.name, c.path,
                                                    c.startBeats, c.recordedBpm, c.sourceOffsetSeconds,
                                                    c.durationSeconds, c.gainDb, c.fadeInSeconds, c.fadeOutSeconds,
                                                    c.clipMuted, c.colour, false);
            if (clip.isValid())
                ++added;
        }

        host.showRecordingStatus (recordedClipsText (added), Palette::success);
        host.repaintArrangement();
    }

    // Forgotten once the take is over; toggleRecording works it out again for the next one.
    stopTransportWithAudioRecording = false;
    host.refreshRecordButton();
}

void RecordingCommands::cancelCountIn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // During a count-in this ends the count and nothing more. Without one it goes on to end
    // whatever recording is under way.
    if (isCountInRunning())
    {
        resetCountIn();
        host.followRecordingForSandbox();
        host.showRecordingStatus ("Count-In cancelled", neutralColour);
        host.refreshRecordButton();
        return;
    }

    // Passes false, so the take is kept but the transport is not stopped here.
    if (engine.getPlayback().isRecordingAudio())
        stopAudioRecording (false);

    host.endSoloTakeAudition();
    // Forgotten so that a later punch-out does not stop a transport that someone else has started
    // since.
    transportStartedByMidiRecording = false;
    host.pushPendingTrackChanges();
    host.refreshRecordButton();
}

void RecordingCommands::showCountInStatus (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    host.showRecordingStatus (countInSettingText (bars), neutralColour);
}

void RecordingCommands::showMetronomeStatus (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    host.showRecordingStatus (on ? "Metronome Click ON" : "Metronome Click OFF", neutralColour);
}

void RecordingCommands::setTempoFromTransport (int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The clamped value is both applied and shown, so asking for 300 sets 240 and says "Tempo: 240
    // BPM".
    const int clamped = juce::jlimit (40, 240, bpm);
    host.applyTransportTempo (clamped);
    host.showRecordingStatus ("Tempo: " + juce::String (clamped) + " BPM", neutralColour);
}
