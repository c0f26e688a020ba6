#pragma once

#include "engine/inputs/LoopbackCapturer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** A live grab for the chop editor: records one application (or everything but this one) from
    the sound server into memory, up to the grab length, and hands the take back as a sample that
    is also written as a WAV into the output folder. The capture thread only copies into room
    made before it starts. Message thread, except the capturer's callback. */
class MpcSampleCaptureSession
{
public:
    struct Take
    {
        std::shared_ptr<const juce::AudioBuffer<float>> audio;
        double sampleRate = 0.0;
        juce::String sourceName;
        juce::File file; // empty when it could not be written
    };

    MpcSampleCaptureSession();
    ~MpcSampleCaptureSession();

    /** Where takes are written; nothing is written while it is unset. */
    void setOutputFolder (const juce::File& folder) { outputFolder = folder; }
    const juce::File& getOutputFolder() const noexcept { return outputFolder; }

    /** Starts a grab of at most `seconds` (2..120). processId 0 records everything but this
        application. False with the capturer's texts (see getStatusText) when it cannot start. */
    bool start (int processId, const juce::String& sourceName, double seconds);
    /** Ends the grab and returns what it recorded (no audio when nothing arrived). */
    Take stop();
    bool isRecording() const noexcept { return recording; }
    /** False once the capture thread ended by itself (a lost device, an application gone). */
    bool isCapturing() const noexcept { return capturer.isRunning(); }
    /** True once the grab length is full; the owner then calls stop. */
    bool isFull() const noexcept;
    double getRecordedSeconds() const noexcept;

    juce::String getStatusText() const { return capturer.getStatusText(); }
    juce::String getDetailText() const { return capturer.getDetailText(); }

private:
    Audio::LoopbackCapturer capturer;
    juce::AudioBuffer<float> buffer;
    std::atomic<int> framesWritten { 0 };
    std::atomic<double> captureRate { 0.0 };
    int capacity = 0;
    bool recording = false;
    juce::String source;
    juce::File outputFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcSampleCaptureSession)
};
