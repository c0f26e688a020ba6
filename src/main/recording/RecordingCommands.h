#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Project
{
class ProjectState;
}

namespace hxv
{
class AudioEngine;
}

/**
    The record command of the transport bar and the R key: audio takes of the armed audio tracks,
    after an optional count-in, and MIDI or pad takes on the selected MIDI or sample track. Stopped
    audio takes become clips in one undo step. Also the transport bar's count-in, metronome and
    tempo reports. Message thread only; the engine records.
*/
class RecordingCommands
{
public:
    /** What the window does for recording. */
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void showRecordingStatus (const juce::String& text, juce::uint32 colour) = 0;
        /** The arrangement's selected track, else the workspace's active track; -1 for none. */
        virtual int selectedTrackForRecording() = 0;
        virtual bool hasRecordingWorkspace() = 0;
        /** Pad deck record or overdub armed; overdub tells which. */
        virtual bool isPadRecordArmed (bool& overdub) = 0;
        /** The workspace's record switch (record, overdub). */
        virtual void setWorkspaceRecordSwitch (bool record, bool overdub) = 0;
        virtual void pushPendingTrackChanges() = 0;
        /** The studio browser's sandbox pauses while audio records and runs again after. */
        virtual void followRecordingForSandbox() = 0;
        virtual void refreshRecordButton() = 0;
        virtual void endSoloTakeAudition() = 0;
        virtual void repaintArrangement() = 0;
        /** The project's take folder, or none when the project has no file. */
        virtual juce::File takeFolder() = 0;
        /** Applies a clamped tempo and refreshes the prompt panel. */
        virtual void applyTransportTempo (int bpm) = 0;
    };

    /** startPending is the window's flag of a start waiting for the count-in, which its keys
        read and clear too. */
    RecordingCommands (Host& host, Project::ProjectState& project, hxv::AudioEngine& engine, bool& startPending);

    void toggleRecording();
    void startAudioRecording();
    void stopAudioRecording (bool stopTransport);
    /** The stop button, before the transport bar stops the engine. */
    void cancelCountIn();
    /** Called by the window's timer: starts the pending recording once the count-in has run. */
    void timerTick();

    void showCountInStatus (int bars);
    void showMetronomeStatus (bool on);
    void setTempoFromTransport (int bpm);

    bool isCountInRunning() const;

    /** "Count-In (2 bars)..." and the other fixed texts. */
    static juce::String countInStartText (int bars);
    static juce::String countInSettingText (int bars);
    static juce::String recordedClipsText (int clips);

private:
    bool isTransportPlaying() const;
    void resetCountIn();
    void toggleMidiRecording();

    Host& host;
    Project::ProjectState& project;
    hxv::AudioEngine& engine;

    bool& startAfterCountIn;
    bool stopTransportWithAudioRecording = false;
    bool transportStartedByMidiRecording = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingCommands)
};
