#pragma once

#include "engine/inputs/CaptureTargets.h"
#include "engine/inputs/PulseLink.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Audio
{
/** Left, right, frames, rate: called on the capture thread with buffers valid for the call only. */
using LoopbackSampleCallback = std::function<void (const float*, const float*, int, double)>;

/** Records what the computer plays (the default output's monitor), only what one application and
    its child processes play, or what every other application plays, on a thread of its own. The
    sound server converts to 2-channel float. start, stop and the text queries run on the owner's
    thread, never from the callback. */
class LoopbackCapturer
{
public:
    enum class Mode
    {
        system = 0,
        includeProcessTree = 1,
        excludeProcessTree = 2
    };

    LoopbackCapturer();
    ~LoopbackCapturer();

    bool startSystemLoopback (LoopbackSampleCallback callback);
    bool startProcessLoopback (int processId, bool includeTree, const juce::String& sourceName,
                               LoopbackSampleCallback callback);
    void stop();

    juce::String getStatusText() const;
    juce::String getDetailText() const;
    bool isRunning() const noexcept { return running.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** Applications that can be captured on their own, playing ones first. Never fails. */
    static std::vector<LoopbackCaptureTarget> listCaptureTargets();

    /** "System Audio (48 kHz)": a whole kHz figure within 1 Hz of a multiple of 1000, else one decimal. */
    static juce::String formatStatusWithRate (const juce::String& sourceName, double rate);
    /** Whether a process still runs: a refused check counts as running. */
    static bool isProcessRunning (int processId);

    /** The status and detail texts of a capture that could not run. */
    struct LoopbackFailure
    {
        const char* status;
        const char* detail;
    };

private:
    void setStatus (const juce::String& status, const juce::String& detail);
    void captureThreadMain (Mode mode, int processId, juce::String sourceName, LoopbackSampleCallback callback);
    bool runCapture (Mode mode, int processId, const juce::String& sourceName, const LoopbackSampleCallback& callback);
    /** Every playback stream but those of the process tree, mixed, paced by the default output. */
    bool captureOtherApplications (PulseLink& link, int ownProcessId, const juce::String& sourceName,
                                   const LoopbackSampleCallback& callback);
    /** The default sink's format; false (the status says why) when there is none to record. */
    bool defaultSink (PulseLink& link, PulseLink::SinkFormat& sink);
    /** Sets the failure's texts; always false. */
    bool fail (const LoopbackFailure& failure);

    std::atomic<bool> stopRequested { false };
    std::atomic<bool> running { false };
    std::atomic<double> sampleRate { 48000.0 };
    std::thread captureThread;

    mutable std::mutex statusLock;
    juce::String status { "Idle" };
    juce::String detail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackCapturer)
};
} // namespace Audio
