#pragma once

/*  The engine's main audio device.

    What it owns: the device manager and the device types it may open; the device's figures (rate,
    block size, input and output latency), whether it is open and whether there was no output to
    open; the count of rendered blocks; the playhead's latency. It is the manager's audio callback
    and change listener, handing each block to the live render, and what the audio inputs reach of
    the main device.

    What it must never do: render, or hold anything on the device thread: its callback hands over
    to the live render and counts the block. A close that a driver hangs in never holds up the
    message thread for more than its budget (the manager goes once the close ends).

    Threads: opened, closed and torn down on the message thread, which also hears the change
    messages; the device thread runs the callback; the figures are atomics any thread reads.
*/

#include "engine/inputs/AudioInputs.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

namespace hxv
{
class EngineNotices;
class LiveRender;
class MidiInputs;
class Playback;
class Transport;

class Device : private juce::AudioIODeviceCallback,
               private juce::ChangeListener,
               private AudioInputs::Device
{
public:
    /** What the device reaches of the engine; referred to, never owned. */
    struct Context
    {
        /** Registers the device types it may open; empty means the framework's own. */
        std::function<void (juce::AudioDeviceManager&)> deviceTypes;
        /** Prepared as the device starts and released as it stops. */
        juce::AudioSource& source;
        LiveRender& render;
        AudioInputs& inputs;
        EngineNotices& notices;
        /** Its callback is added to the manager's MIDI callbacks while the device is open. */
        MidiInputs& midiInputs;
        const Transport& transport;
        const Playback& playback;
        const std::atomic<bool>& shuttingDown;
    };

    explicit Device (Context context);
    ~Device() override;

    /** Opens the default output with two outputs and no inputs; the error text, empty on success. */
    juce::String open();
    /** Stops the callback and closes the device within budgetMs. */
    void close (int budgetMs);
    /** The engine's end: the MIDI inputs are let go and the manager closed, then deleted. */
    void tearDown (int budgetMs);

    bool isOpen() const noexcept { return opened.load(); }
    /** The last open() found no output device: the transport runs unheard. */
    bool hasNoOutputDevice() const noexcept { return outputMissing.load(); }
    /** Null before the first open, or after a close that a driver hung in. */
    juce::AudioDeviceManager* getDeviceManager() noexcept { return deviceManager.get(); }
    AudioInputs::Device& getInputsDevice() noexcept { return *this; }

    // The figures the parts read; zeros until a device reports its own.
    const std::atomic<double>& getRateValue() const noexcept { return sampleRate; }
    const std::atomic<int>& getBlockValue() const noexcept { return blockSize; }
    const std::atomic<bool>& getOpenValue() const noexcept { return opened; }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    /** The figures a prepare was given, kept as the device reported them. */
    void setRenderFigures (int block, double rate) noexcept;

    int getOutputLatencySamples() const noexcept { return outputLatency.load(); }
    /** The separate capture's latency while it is active, else the main device's. */
    int getInputLatencySamples() const noexcept;
    /** Input plus output latency: the round-trip correction of recordings. */
    double getTotalLatencyMs() const noexcept;
    /** The block's length plus a plausible output latency, at most 80 ms; set as the render prepares. */
    void updatePlayheadLatency (int block, double rate) noexcept;
    double getPlayheadLatency() const noexcept;
    /** The position shown to the user, trailing the rendered one by the playhead's latency. */
    double getPlayheadBeats() const;
    /** The separate capture's channels while it is active, else the main device's; message thread. */
    juce::StringArray getInputChannelNames() const;

    juce::int64 getRenderedBlockCount() const noexcept { return renderedBlocks.load (std::memory_order_relaxed); }
    void countRenderedBlock() noexcept { renderedBlocks.fetch_add (1, std::memory_order_relaxed); }

private:
    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // AudioInputs::Device
    juce::AudioDeviceManager* getInputDeviceManager() noexcept override { return deviceManager.get(); }
    double getInputDeviceRate() const noexcept override { return sampleRate.load(); }
    void readInputDeviceFigures() override { readDeviceFigures(); }
    void setDeviceLatencies (int inputSamples, int outputSamples) noexcept override;
    void setDeviceInputLatency (int samples) noexcept override { inputLatency.exchange (samples); }
    void inputDeviceChanged() override;

    void makeManager();
    void readDeviceFigures();

    Context context;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };
    std::atomic<bool> opened { false }, outputMissing { false };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<juce::int64> renderedBlocks { 0 };
    std::atomic<double> playheadLatency { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (Device)
};
} // namespace hxv
