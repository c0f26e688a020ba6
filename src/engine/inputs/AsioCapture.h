#pragma once

#include "engine/inputs/AsioDriver.h"
#include "engine/inputs/IndependentAudioInput.h"

#include <atomic>
#include <memory>
#include <vector>

namespace hxv
{
/** One open ASIO driver, owned by its capture thread and reached by the driver's callbacks
    through the process-wide current host (ASIO callbacks carry no context). */
struct AsioCaptureHost
{
    std::unique_ptr<AsioDriver> driver;
    std::shared_ptr<IndependentAudioInput::SharedRingState> ring;
    std::shared_ptr<IndependentAudioInput::CaptureSession> session;
    std::vector<Asio::BufferInfo> bufferInfos;
    std::vector<long> inputTypes, outputTypes;
    int numInputs = 0, numOutputs = 0, bufferSize = 256;
    bool outputReadySupported = false;
    juce::AudioBuffer<float> conversionScratch;
    float* channelPointers[IndependentAudioInput::maxChannels] {};
    juce::WaitableEvent hostWakeEvent { false };
    std::atomic<bool> stopping { false }, resetRequested { false }, frozen { false };
    std::atomic<int> callbacksInFlight { 0 };
    std::atomic<juce::int64> callbackCount { 0 }, lastCallbackMs { 0 };
    juce::uint64 lastHash = 0;
    int repeatCount = 0;
    juce::String displayName, canonicalId, clsid;
    bool started = false, buffersCreated = false;
    int reportedBits = 32;
    bool reportedFloat = false;
};

namespace AsioCapture
{
/** The capture thread body for an ASIO driver. */
void run (std::shared_ptr<IndependentAudioInput::SharedRingState> ring,
          std::shared_ptr<IndependentAudioInput::CaptureSession> session,
          std::shared_ptr<IndependentAudioInput::StartResult> startResult, juce::String trimmedId, AsioDriverEntry entry);

bool openDriver (AsioCaptureHost& host, juce::String& error);
void closeDriver (AsioCaptureHost& host);

/** One ASIO capture in the process at a time; a second waits until the deadline. */
bool acquireGate (int timeoutMs);
void releaseGate();

// The driver's callbacks, on the driver's thread.
void bufferSwitch (long index, bool directProcess);
void* bufferSwitchTimeInfo (void* timeInfo, long index, bool directProcess);
long asioMessage (long selector, long value, void* message, double* option);
void sampleRateDidChange (double rate);

void convertSamples (const void* source, float* destination, int frames, long type) noexcept;
int bytesPerSample (long type) noexcept;

constexpr int gateWaitMs = 500;
constexpr int frozenRepeats = 12;
} // namespace AsioCapture
} // namespace hxv
