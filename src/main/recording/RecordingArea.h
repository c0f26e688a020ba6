#pragma once

#include "main/AreaContext.h"
#include "main/recording/RecordingCommands.h"

/** Recording: the record command of the transport bar and the R key, and what it needs of the
    workspace, the transport bar and the project, which this area reads through the frame's context.
    Message thread only.
*/
class RecordingArea : public RecordingRequests,
                      private RecordingCommands::Host
{
public:
    /** startPending is the frame's flag of a start waiting for the count-in, which its keys read
        and clear too. */
    RecordingArea (AreaContext& context, bool& startPending);
    ~RecordingArea() override;

    /** The record, stop, count-in, metronome and tempo commands the frame hands over. */
    RecordingCommands& getCommands() noexcept { return commands; }

private:
    // RecordingCommands::Host
    void showRecordingStatus (const juce::String& text, juce::uint32 colour) override;
    int selectedTrackForRecording() override;
    bool hasRecordingWorkspace() override;
    bool isPadRecordArmed (bool& overdub) override;
    void setWorkspaceRecordSwitch (bool record, bool overdub) override;
    void pushPendingTrackChanges() override;
    void followRecordingForSandbox() override;
    void refreshRecordButton() override;
    void endSoloTakeAudition() override;
    void repaintArrangement() override;
    juce::File takeFolder() override;
    void applyTransportTempo (int bpm) override;

    AreaContext& context;
    const bool& startAfterCountIn;
    RecordingCommands commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingArea)
};
