#pragma once

/*  The engine's audio inputs.

    What it owns: which device records, either input channels opened on the main device or a
    separate capture device beside it; the capture id chosen and the one to take back after an
    ASIO driver's restart; the devices that failed lately (each cooling down before the next try);
    the notice the user reads about the input; the main device input's levels.

    What it must never do: open or close the main device other than through the engine's device
    manager, or take the main device's output away: whatever an input does, playback goes on in
    stereo.

    Threads: the message thread, apart from the separate capture, whose blocks the render reads,
    and the levels, which the render writes and any thread reads.
*/

#include "engine/inputs/CaptureDeviceList.h"
#include "engine/inputs/IndependentAudioInput.h"
#include "engine/inputs/InputCooldowns.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

namespace hxv
{
class AudioInputs
{
public:
    /** What the inputs need of the engine's main device. */
    struct Device
    {
        virtual ~Device() = default;
        /** Null while the engine has none (before initialise, or after a teardown gave up on it). */
        virtual juce::AudioDeviceManager* getInputDeviceManager() noexcept = 0;
        virtual double getInputDeviceRate() const noexcept = 0;
        /** The open device's rate, block size and latencies read again after a reopen. */
        virtual void readInputDeviceFigures() = 0;
        virtual void setDeviceLatencies (int inputSamples, int outputSamples) noexcept = 0;
        virtual void setDeviceInputLatency (int samples) noexcept = 0;
        /** The engine's listeners hear that the device changed. */
        virtual void inputDeviceChanged() = 0;
    };

    explicit AudioInputs (Device& engineDevice) noexcept : engine (engineDevice) {}

    /** Opens input channels on the main device or a separate capture; the count is clamped to
        1..16. Returns empty on success, else the notice shown to the user. */
    juce::String enableAudioInput (int numInputChannels, bool clearCooldowns);
    /** Empty id turns the separate capture off; returns the capture's start error. */
    juce::String setIndependentInputDevice (const juce::String& deviceId);
    /** The same, keeping the id chosen before when this one does not start. */
    juce::String trySeparateInputDevice (const juce::String& deviceId);
    void clearInputDeviceCooldowns();
    /** Capture devices other than the current output device; waits at most 1500 ms. */
    std::vector<CaptureDeviceInfo> listSeparateInputDevices();
    juce::String getSeparateInputDeviceId() const;
    /** True when the device name looks like a Bluetooth headset, whose capture drops playback quality. */
    static bool isBluetoothHandsFreeDevice (const juce::String& name) { return isBluetoothHandsFreeName (name); }
    bool isSeparateInputActive() const;
    /** True when the second input runs on an ASIO driver. */
    bool isSeparateInputAsio() const;
    int getInputChannelCount() const;
    double getInputSampleRate() const;
    juce::String getInputDeviceName() const;
    /** The notice of the last input attempt, else the separate capture's last error. */
    juce::String getInputStatusText() const;
    /** The separate capture's levels while it is active, else the main device input's; any thread. */
    float getInputPeak() const noexcept;
    float getInputRms() const noexcept;
    int getInputLoudestChannel() const noexcept;
    /** The render's reading of the main device's input block; device thread. */
    void setMainInputLevels (float peak, float rms, int loudestChannel) noexcept
    {
        mainInputPeak.store (peak, std::memory_order_relaxed);
        mainInputRms.store (rms, std::memory_order_relaxed);
        mainInputLoudest.store (loudestChannel, std::memory_order_relaxed);
    }
    IndependentAudioInput& getSeparateInput() noexcept { return separateInput; }
    const IndependentAudioInput& getSeparateInput() const noexcept { return separateInput; }

    // What the engine's device callbacks tell the inputs.
    /** The main device is about to start: a capture id it cannot take back is forgotten. */
    void mainDeviceStarting (bool asioWithoutInputs);
    /** The main device stopped: an ASIO capture stops with it, to come back once it changed. */
    void mainDeviceStopped (bool shuttingDown);
    /** The main device changed; gives the capture id to start again, empty for none. */
    juce::String mainDeviceChanged (juce::AudioIODevice& device, bool asio, bool hasInputs, bool shuttingDown);
    /** The main device is gone: nothing is to be taken back. */
    void mainDeviceGone();

private:
    using Setup = juce::AudioDeviceManager::AudioDeviceSetup;

    juce::AudioDeviceManager* deviceManager() const noexcept { return engine.getInputDeviceManager(); }
    juce::String openMainDeviceWithInputs (Setup setup, const juce::String& inputDeviceName, int count,
                                           bool useDeviceDefaults);
    juce::String revertToStereoOutput (Setup setup, const juce::String& reason, bool storeNotice);
    juce::String startSeparateCapture (const juce::String& deviceId);
    juce::String trySeparateDevices (bool registryOnly, juce::String& lastError);
    void setInputNotice (const juce::String& text);

    Device& engine;
    IndependentAudioInput separateInput;
    mutable juce::CriticalSection inputTextLock;
    juce::String inputNotice;                                         // inputTextLock
    juce::String separateInputDeviceId, pendingSeparateInputRestore; // inputTextLock
    InputCooldowns failedInputDevices;                                // inputTextLock
    std::atomic<bool> reopeningForSeparateInput { false };
    std::atomic<float> mainInputPeak { 0.0f }, mainInputRms { 0.0f };
    std::atomic<int> mainInputLoudest { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioInputs)
};
} // namespace hxv
