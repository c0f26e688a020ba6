#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace hxv
{
/** One capture device besides the main audio device. */
struct CaptureDeviceInfo
{
    juce::String id;
    juce::String name;
    double sampleRate = 0.0;
    int numChannels = 0;
    bool handsFree = false;
    bool fromAsioRegistry = false;
    bool isDefault = false; // the system's default capture device
    bool isAsio = false;
    juce::StringArray channelNames;
};

/** True for names of Bluetooth hands-free and headset devices, whose capture lowers playback. */
bool isBluetoothHandsFreeName (const juce::String& name);

/** Capture from a second input device into a ring the audio callback reads. This form knows no
    devices: it lists none and every start fails with a "not found" error, so the engine runs
    without a second input.
*/
class IndependentAudioInput
{
public:
    IndependentAudioInput() = default;
    ~IndependentAudioInput() { stop(); }

    std::vector<CaptureDeviceInfo> enumerateDevices (const juce::StringArray& namesToLeaveOut);

    /** Returns an error text, empty on success. */
    juce::String start (const juce::String& deviceId);
    void stop();

    /** Audio thread. Returns the number of channels delivered, 0 when nothing was read. */
    int readBlock (juce::AudioBuffer<float>& destination, int numSamples, double rate) noexcept;

    int getLatencySamples (double targetRate) const noexcept;
    bool isActive() const noexcept { return false; }
    // Plain reads for the engine and the settings dialog; capture threads write them.
    bool isRunning() const noexcept { return running.load (std::memory_order_relaxed); }
    bool isAsio() const noexcept { return asio.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return captureRate.load (std::memory_order_relaxed); }
    int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }
    float getPeakLevel() const noexcept { return peakLevel.load (std::memory_order_relaxed); }
    float getRmsLevel() const noexcept { return rmsLevel.load (std::memory_order_relaxed); }
    int getLoudestChannel() const noexcept { return loudestChannel.load (std::memory_order_relaxed); }
    juce::String getDeviceId() const;
    juce::String getDeviceName() const;
    juce::StringArray getInputChannelNames() const { return {}; }
    juce::String getStatusText() const;
    void setStatusText (const juce::String& text);

private:
    mutable juce::CriticalSection lock;
    juce::String deviceId, deviceName, statusText;
    std::atomic<bool> running { false }, asio { false };
    std::atomic<double> captureRate { 48000.0 };
    std::atomic<int> numChannels { 0 }, loudestChannel { -1 };
    std::atomic<float> peakLevel { 0.0f }, rmsLevel { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndependentAudioInput)
};
} // namespace hxv
