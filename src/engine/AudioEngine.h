#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

namespace hxv
{
/** The real-time engine behind every sound. Owned by the application; built idle, opened by
    `initialise` and closed by `shutdown`, both on the message thread.
*/
class AudioEngine : private juce::AudioIODeviceCallback
{
public:
    /** Registers the device types the engine may open; empty means the framework's own
        (ALSA and JACK here). Tests pass a synthetic type so no hardware is needed.
    */
    using DeviceTypeSource = std::function<void (juce::AudioDeviceManager&)>;

    AudioEngine();
    explicit AudioEngine (DeviceTypeSource deviceTypes);
    ~AudioEngine() override;

    /** Opens the default device with two outputs and no inputs; returns an error text, empty on
        success. Returns at once when already initialised.
    */
    juce::String initialise();

    /** Closes the device; safe to call at any time and more than once. */
    void shutdown();

    bool isInitialised() const noexcept { return initialised; }

    /** Null until the first `initialise`. */
    juce::AudioDeviceManager* getDeviceManager() noexcept { return deviceManager.get(); }

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_acquire); }
    int getBlockSize() const noexcept { return blockSize.load (std::memory_order_acquire); }
    int getOutputLatencySamples() const noexcept { return outputLatency.load (std::memory_order_acquire); }
    int getInputLatencySamples() const noexcept { return inputLatency.load (std::memory_order_acquire); }

    /** Blocks rendered since the device started; written by the audio thread. */
    juce::int64 getRenderedBlockCount() const noexcept
    {
        return renderedBlocks.load (std::memory_order_relaxed);
    }

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void readDeviceFigures();

    DeviceTypeSource deviceTypeSource;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    bool initialised = false;

    std::atomic<double> sampleRate{ 0.0 };
    std::atomic<int> blockSize{ 0 };
    std::atomic<int> outputLatency{ 0 };
    std::atomic<int> inputLatency{ 0 };
    std::atomic<juce::int64> renderedBlocks{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace hxv
