/*
 * Simulates audio hardware whose names, failures, hangs and input signal all come from one shared
 * configuration. The device type lists the names and creates devices; each device counts and
 * records in the same configuration how it was opened. Once started, a device with a non-zero
 * input amplitude runs a thread that passes blocks of a sine to the callback. The callback pointer
 * is guarded by a lock of the device, and the record of the last duplex opening by the
 * configuration's own lock.
 */
#include "InputTestDevices.h"

namespace testsupport
{
namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

class InputTestDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    InputTestDevice (const juce::String& outputName, const juce::String& inputName,
                     std::shared_ptr<InputDeviceConfig> configToUse)
        : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputName, configToUse->typeName)
        , juce::Thread ("Input test device")
        , output (outputName)
        , input (inputName)
        , config (std::move (configToUse))
    {
    }

    // Ends the thread while the members that run() uses still exist.
    ~InputTestDevice() override { close(); }

    const juce::String& getInputName() const noexcept { return input; }

    juce::StringArray getOutputChannelNames() override
    {
        return output.isNotEmpty() ? juce::StringArray { "Left", "Right" } : juce::StringArray();
    }

    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        // An ASIO driver is one device: its inputs exist whether or not they were asked for.
        if (input.isNotEmpty() || config->typeName == "ASIO")
            for (int i = 0; i < config->numInputChannelNames; ++i)
                names.add ("In " + juce::String (i + 1));
        return names;
    }

    juce::Array<double> getAvailableSampleRates() override { return { testRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { testBlock }; }
    int getDefaultBufferSize() override { return testBlock; }

    // The requested rate and block size are ignored; the device runs at 48000 Hz with 512 samples.
    // An error return leaves the opened flag and the active channels as they were.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        const int numIns = inputs.countNumberOfSetBits();

        // Inputs without outputs count as a probe, inputs with outputs as a duplex opening. An
        // opening with outputs alone is not counted.
        if (numIns > 0 && outputs.isZero())
        {
            ++config->probeOpens;
            if (input == config->hangingInput)
                config->releaseHang.wait (5000);
        }
        else if (numIns > 0)
        {
            ++config->duplexOpens;
            const juce::ScopedLock sl (config->lock);
            // Recorded before the limit is checked, so a refused attempt also shows up. The count
            // is of channels asked for, including any the device lacks.
            config->lastDuplexInput = input;
            config->lastDuplexInputCount = numIns;
            if (numIns > config->maxDuplexInputs)
                return "Too many input channels";
        }

        if (numIns > 0 && input == config->failingInput)
            return "Input is busy";

        activeInputs = inputs;
        // Drops requested channels that do not exist: with two input names and bits 0 to 3 set,
        // only bits 0 and 1 remain.
        activeInputs.setRange (getInputChannelNames().size(), 64, false);
        activeOutputs = outputs;
        activeOutputs.setRange (getOutputChannelNames().size(), 64, false);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr && opened && !playing)
        {
            // The callback hears of the start before it becomes current, so no block can reach it
            // unprepared.
            callback->audioDeviceAboutToStart (this);
            {
                const juce::ScopedLock sl (callbackLock);
                current = callback;
            }
            playing = true;
            // With an amplitude of zero no thread runs: the device reports that it is playing but
            // delivers no blocks.
            if (config->inputAmplitude > 0.0f)
                startThread();
        }
    }

    void stop() override
    {
        // The thread goes first, so no block follows audioDeviceStopped. The pointer is swapped
        // out under the lock but notified outside it, and a second stop finds null and notifies
        // nobody.
        stopThread (2000);
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            old = std::exchange (current, nullptr);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
        playing = false;
    }

    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return testBlock; }
    double getCurrentSampleRate() override { return testRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 256; }
    int getInputLatencyInSamples() override { return 128; }

private:
    void run() override
    {
        // Sixteen channels are the most that the loop below can fill, so no more inputs than that
        // may be active.
        juce::AudioBuffer<float> inputs (16, testBlock), outputs (2, testBlock);
        double phase = 0.0;
        const double step = juce::MathConstants<double>::twoPi * 1000.0 / testRate;

        while (!threadShouldExit())
        {
            const int numIns = activeInputs.countNumberOfSetBits();
            // The phase runs on from block to block. A period is 48 samples and 512 is not a
            // multiple of it, so starting again from zero would put a jump at each block edge.
            for (int i = 0; i < testBlock; ++i, phase += step)
                for (int ch = 0; ch < numIns; ++ch)
                    inputs.setSample (ch, i, config->inputAmplitude * (float) std::sin (phase));

            {
                // Held for the whole callback, so stop() cannot take the pointer away in the
                // middle of a block.
                const juce::ScopedLock sl (callbackLock);
                if (current != nullptr)
                    current->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numIns,
                                                               outputs.getArrayOfWritePointers(),
                                                               activeOutputs.countNumberOfSetBits(), testBlock, {});
            }

            // One block lasts 10.67 ms, cut here to 10. stopThread wakes this wait, so stopping
            // need not sit it out.
            wait ((int) (1000.0 * testBlock / testRate));
        }
    }

    const juce::String output, input;
    juce::CriticalSection callbackLock;
    // Shared with the device type and the test, so it stays valid for whichever of them lives
    // longest.
    std::shared_ptr<InputDeviceConfig> config;
    juce::AudioIODeviceCallback* current = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false, playing = false;
};
} // namespace

InputTestDeviceType::InputTestDeviceType (std::shared_ptr<InputDeviceConfig> configToUse)
    : juce::AudioIODeviceType (configToUse->typeName)
    , config (std::move (configToUse))
{
}

juce::StringArray InputTestDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? config->inputNames : config->outputNames;
}

int InputTestDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // -1 means there is no device in that direction. The default input is configurable, while the
    // default output is the first in the list.
    if (forInput)
        return config->inputNames.isEmpty() ? -1 : config->defaultInputIndex;

    return config->outputNames.isEmpty() ? -1 : 0;
}

int InputTestDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr)
        return -1;

    // A device with an output carries the output's name, so its input has to be looked up by the
    // input name it was created with.
    if (asInput)
        if (auto* testDevice = dynamic_cast<InputTestDevice*> (device))
            return config->inputNames.indexOf (testDevice->getInputName());

    return getDeviceNames (asInput).indexOf (device->getName());
}

juce::AudioIODevice* InputTestDeviceType::createDevice (const juce::String& outputDeviceName,
                                                        const juce::String& inputDeviceName)
{
    // An empty name means that direction is not wanted and passes; a name missing from the list
    // gives no device. The caller owns the device returned below.
    if (outputDeviceName.isNotEmpty() && !config->outputNames.contains (outputDeviceName))
        return nullptr;

    if (inputDeviceName.isNotEmpty() && !config->inputNames.contains (inputDeviceName))
        return nullptr;

    return new InputTestDevice (outputDeviceName, inputDeviceName, config);
}
} // namespace testsupport
