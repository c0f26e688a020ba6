#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace testsupport
{
/** What the input test devices offer and how they behave; shared with the devices they make,
    which may outlive the test when a probe is abandoned. */
struct InputDeviceConfig
{
    juce::String typeName { "Synthetic" };
    juce::StringArray outputNames { "Speakers (Test Box)" };
    juce::StringArray inputNames;
    int defaultInputIndex = 0;
    int numInputChannelNames = 2;
    int maxDuplexInputs = 16;           // a duplex open asking for more channels fails
    juce::String failingInput;          // this input refuses to open (probe and duplex)
    juce::String hangingInput;          // opening this input for a probe stalls until released
    juce::WaitableEvent releaseHang { true };
    float inputAmplitude = 0.0f;        // above 0: a device thread feeds a 1 kHz sine to its inputs

    std::atomic<int> probeOpens { 0 };
    std::atomic<int> duplexOpens { 0 };
    juce::CriticalSection lock;
    juce::String lastDuplexInput;       // lock
    int lastDuplexInputCount = 0;       // lock
};

/** Device type "Synthetic" with separate input and output names and no audio thread: enough
    for the input set-up, which opens, probes and reopens devices but plays nothing. */
class InputTestDeviceType : public juce::AudioIODeviceType
{
public:
    explicit InputTestDeviceType (std::shared_ptr<InputDeviceConfig> config);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    std::shared_ptr<InputDeviceConfig> config;
};
} // namespace testsupport
