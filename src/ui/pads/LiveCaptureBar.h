#pragma once

#include "ui/pads/MpcSampleCaptureSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The chop editor's live grab: a source menu of the applications that play (Scan refreshes it),
    Rec / Stop, and the capture's status. A finished take goes to onTakeReady. Message thread. */
class LiveCaptureBar : public juce::Component, private juce::Timer
{
public:
    LiveCaptureBar();
    ~LiveCaptureBar() override;

    /** Lists the capturable applications again; "All System Audio (excl. Orvane)" stays first. */
    void scan();
    /** Scans when the bar has never listed its sources (it asks nothing of the sound server before
        it is first shown). */
    void scanOnce();
    /** Chooses the source by process id (0: everything but this application). */
    void selectSource (int processId);
    int getSelectedProcessId() const;
    void setGrabLengthSeconds (double seconds) { grabSeconds = juce::jlimit (2.0, 120.0, seconds); }
    double getGrabLengthSeconds() const noexcept { return grabSeconds; }

    bool startRecording();
    void stopRecording();
    bool isRecording() const noexcept { return session.isRecording(); }

    MpcSampleCaptureSession& getSession() noexcept { return session; }
    juce::ComboBox& getSourceChoice() noexcept { return sourceChoice; }
    juce::TextButton& getScanButton() noexcept { return scanButton; }
    juce::TextButton& getRecordButton() noexcept { return recordButton; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    const std::vector<Audio::LoopbackCaptureTarget>& getTargets() const noexcept { return targets; }

    std::function<void (const MpcSampleCaptureSession::Take&)> onTakeReady;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void setStatus (const juce::String& text, bool isError);
    void finishTake();

    MpcSampleCaptureSession session;
    std::vector<Audio::LoopbackCaptureTarget> targets;
    juce::ComboBox sourceChoice;
    juce::TextButton scanButton { "Scan" }, recordButton { "Rec" };
    juce::Label statusLabel;
    double grabSeconds = 30.0;
    bool scanned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveCaptureBar)
};
