#pragma once

#include "engine/inputs/CaptureDeviceList.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hxv
{
/** Capture from a second input device, on its own clock, into a ring the audio callback reads.
    A capture thread writes the ring; the main device's callback pulls resampled blocks with
    readBlock, nudging the ratio to keep the ring's fill near a target. start and stop run on the
    message thread, readBlock on the audio thread. */
class IndependentAudioInput
{
public:
    static constexpr int maxChannels = 16;
    static constexpr int startWaitMs = 1500;
    static constexpr int stopWaitMs = 400;

    /** The ring shared by the capture thread and the audio callback. A capture thread keeps its
        own reference, so one that outlives its owner still writes into valid memory. */
    struct SharedRingState
    {
        SharedRingState();

        /** Capture thread: publishes a new stream, owned by the given session. */
        void configure (double rate, int channels, const juce::String& id, const juce::String& name, int latency,
                        const juce::StringArray& names, bool asio, juce::int64 session);
        /** A thread's end switches the stream off only while the ring is still its own, so a late
            thread never silences the capture that replaced it. */
        void endStream (juce::int64 session) noexcept;
        /** Capture thread only. Keeps the newest frames when the block is larger than the room. */
        int write (const float* const* channels, int count, int frames) noexcept;
        void resetLevels() noexcept;
        /** Waits, yielding, up to 50 ms for readBlock calls to leave. */
        void waitForReaders() noexcept;
        int fill() const noexcept;
        void setLastError (const juce::String& text);

        juce::AudioBuffer<float> buffer;
        const int capacity = 32768;
        std::atomic<int> readPosition { 0 }, writePosition { 0 };
        std::atomic<bool> active { false }, running { false }, isAsio { false }, stalled { false };
        std::atomic<int> readersInside { 0 };
        std::atomic<double> sampleRate { 48000.0 };
        std::atomic<int> numChannels { 0 }, deviceLatency { 480 };
        std::atomic<juce::int64> formatGeneration { 0 };
        std::atomic<juce::int64> ownerSession { 0 };
        std::atomic<float> peakLevel { 0.0f }, rmsLevel { 0.0f };
        std::array<std::atomic<float>, maxChannels> channelPeaks {};
        std::atomic<int> loudestChannel { -1 };

        std::mutex textLock; // guards the four texts below and nothing else
        juce::String deviceId, deviceName, lastError;
        juce::StringArray channelNames;
    };

    /** One running capture, shared by the object and its capture thread. */
    struct CaptureSession
    {
        CaptureSession();

        const juce::int64 number;
        std::atomic<bool> stopRequested { false };
        std::promise<void> finished;
        std::shared_future<void> finishedFuture { finished.get_future().share() };
        juce::WaitableEvent wakeEvent { true };

        void requestStop()
        {
            stopRequested.store (true);
            wakeEvent.signal();
        }
    };

    /** Fulfilled once by the capture thread: empty when the device runs, else the error. */
    struct StartResult
    {
        void report (const juce::String& text, SharedRingState& ring);
        bool reported() const noexcept { return done.load(); }

        std::promise<juce::String> promise;
        std::atomic<bool> done { false };
    };

    IndependentAudioInput();
    ~IndependentAudioInput();

    /** Stops any capture, starts the device and waits for it; the error text, empty on success. */
    juce::String start (const juce::String& deviceId);
    void stop();

    /** Audio thread: fills the first channels of the destination at deviceRate; the channel count
        written, 0 when nothing was. Never allocates, locks or waits. */
    int readBlock (juce::AudioBuffer<float>& destination, int numSamples, double deviceRate) noexcept;

    int getLatencySamples (double targetRate) const noexcept;
    static int nominalRingDelay (double rate) noexcept;

    juce::String getDeviceName() const;
    juce::String getDeviceId() const;
    juce::String getLastError() const;
    void clearLastError();
    juce::StringArray getInputChannelNames() const;

    bool isActive() const noexcept { return ring->active.load(); }
    bool isRunning() const noexcept { return ring->running.load(); }
    bool isAsio() const noexcept { return ring->isAsio.load(); }
    int getNumChannels() const noexcept { return ring->numChannels.load(); }
    double getSampleRate() const noexcept { return ring->sampleRate.load(); }
    float getPeakLevel() const noexcept { return ring->peakLevel.load(); }
    float getRmsLevel() const noexcept { return ring->rmsLevel.load(); }
    int getLoudestChannel() const noexcept { return ring->loudestChannel.load(); }
    int getRingFill() const noexcept { return ring->fill(); }

    std::vector<CaptureDeviceInfo> enumerateDevices (const juce::StringArray& hints) { return listCaptureDevicesWithin (hints, startWaitMs); }

    std::shared_ptr<SharedRingState> getRing() const noexcept { return ring; }

private:
    void fillWithFadeOut (juce::AudioBuffer<float>& destination, int channels, int frames) noexcept;

    std::shared_ptr<SharedRingState> ring;
    std::shared_ptr<CaptureSession> activeCapture;
    std::thread captureThread;
    std::recursive_mutex controlMutex;
    std::array<juce::LagrangeInterpolator, maxChannels> resamplers;
    juce::AudioBuffer<float> readScratch;
    juce::int64 lastFormatGeneration = 0;
    bool primed = false, outputLive = false;
    std::array<float, maxChannels> lastOutputSample {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndependentAudioInput)
};
} // namespace hxv
