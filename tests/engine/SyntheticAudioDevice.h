#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace testsupport
{
/** Counters a synthetic device shares with the test that made it. */
struct SyntheticDeviceProbe
{
    std::atomic<int> callbacks{ 0 };
    std::atomic<bool> outputStayedSilent{ true };
    std::atomic<int> lastOutputChannels{ -1 };
    std::atomic<int> lastInputChannels{ -1 };
    // Device threads not yet ended: at 0 no callback can come any more.
    std::atomic<int> threadsRunning{ 0 };

    // A device made with Devices::hangsOnClose stays inside close() until the test lets it go.
    std::atomic<bool> insideClose{ false };
    std::atomic<bool> releaseClose{ false };
    std::atomic<bool> closeFinished{ false };

    // The type goes with its device manager; a manager deleted off the message thread could be freed
    // while that thread delivers its last change message.
    std::atomic<int> typesDeleted{ 0 };
    std::atomic<int> typesDeletedOffMessageThread{ 0 };
};

/** Device type "Synthetic": two outputs and two inputs carrying a 440 Hz sine at 48 kHz in
    blocks of 512, driven by a timer thread, so the engine runs without sound hardware.
*/
class SyntheticAudioDeviceType : public juce::AudioIODeviceType
{
public:
    enum class Devices
    {
        none,        // a machine without sound hardware
        failsToOpen, // a device that is listed but refuses to open
        working,
        hangsOnClose, // a driver whose close does not return until released
        idle          // opens and starts but never calls back, so nothing is rendered
    };

    static constexpr const char* openErrorText = "Synthetic device is busy";

    SyntheticAudioDeviceType (Devices devices, SyntheticDeviceProbe& probe);
    ~SyntheticAudioDeviceType() override;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    Devices devices;
    SyntheticDeviceProbe& probe;
};
} // namespace testsupport
