/*
 * Provides an audio device without hardware: a thread hands sine blocks to the callback and
 * records in a probe what came back. The device type turns its Devices value into the flags that
 * make a device refuse to open, stall on close or stay idle. A device must be opened before
 * start() has any effect, and close() goes through stop(), which ends the thread before it
 * detaches the callback. Types and devices hold the probe by reference, so the test must keep it
 * alive longer than both.
 */
#include "SyntheticAudioDevice.h"

namespace testsupport
{
namespace
{
constexpr double syntheticRate = 48000.0;
constexpr int syntheticBlock = 512;

class SyntheticAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    SyntheticAudioDevice (const juce::String& name, bool opens, bool hangs, bool delivers, SyntheticDeviceProbe& probeToUse)
        : juce::AudioIODevice (name, "Synthetic")
        , juce::Thread ("Synthetic audio")
        , canOpen (opens)
        , hangsOnClose (hangs)
        , callsBack (delivers)
        , probe (probeToUse)
    {
    }

    // Ends the thread while the members that run() uses still exist.
    ~SyntheticAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { syntheticRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { syntheticBlock }; }
    int getDefaultBufferSize() override { return syntheticBlock; }

    juce::String
    open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        if (!canOpen)
            return SyntheticAudioDeviceType::openErrorText;

        activeInputs = inputChannels;
        // Keeps only bits 0 and 1, the two channels that exist. With bits 0 to 15 requested, the
        // highest bit is 15 and 16 bits from bit 2 on are cleared; an empty set gives a length of
        // 0 and stays empty.
        activeInputs.setRange (2, activeInputs.getHighestBit() + 1, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
        opened = true;
        return {};
    }

    void close() override
    {
        // The callback is detached before any stall, so a device stuck in close() no longer
        // renders.
        stop();
        // The check on opened keeps a second close(), such as the destructor's, from stalling
        // again.
        if (hangsOnClose && opened)
        {
            probe.insideClose = true;
            // Gives up after 4000 sleeps of 5 ms, about 20 seconds, so a test that forgets to
            // release the device still ends.
            for (int waited = 0; !probe.releaseClose.load() && waited < 20000; waited += 5)
                juce::Thread::sleep (5);
            probe.insideClose = false;
            probe.closeFinished = true;
        }
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A null callback or an unopened device changes nothing; a callback already running goes
        // on.
        if (newCallback == nullptr || !opened)
            return;

        // The previous callback is told it has stopped before the new one is prepared, and the new
        // one is prepared before the device thread can see it.
        stop();
        newCallback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock sl (lock);
            callback = newCallback;
        }
        if (callsBack)
        {
            ++probe.threadsRunning; // counted before it runs, so a thread just started is not missed
            // run() takes the count back when it ends, but it does not run if the thread fails to
            // start.
            if (!startThread())
                --probe.threadsRunning;
        }
    }

    void stop() override
    {
        // With the thread ended first, no block can arrive after audioDeviceStopped(), which is
        // called outside the lock.
        stopThread (2000);
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (lock);
            std::swap (old, callback);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    // An idle device has no thread, so holding a callback is what counts as playing there.
    bool isPlaying() override { return isThreadRunning() || (callback != nullptr && !callsBack); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return syntheticBlock; }
    double getCurrentSampleRate() override { return syntheticRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return syntheticBlock; }
    int getInputLatencyInSamples() override { return syntheticBlock; }

private:
    void run() override
    {
        // Declared first and so destroyed last: the count drops on leaving run(), after the last
        // callback.
        const juce::ScopeGuard ended { [this] { --probe.threadsRunning; } };
        juce::AudioBuffer<float> inputs (2, syntheticBlock), outputs (2, syntheticBlock);
        double phase = 0.0;
        const double step = juce::MathConstants<double>::twoPi * 440.0 / syntheticRate;

        while (!threadShouldExit())
        {
            // The phase carries on from block to block, which keeps the sine free of jumps at
            // block edges.
            for (int i = 0; i < syntheticBlock; ++i, phase += step)
                for (int ch = 0; ch < 2; ++ch)
                    inputs.setSample (ch, i, (float) std::sin (phase));

            // Garbage in the outputs shows whether the callback writes every sample.
            outputs.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (outputs.getWritePointer (ch), 1.0f, syntheticBlock);

            // open() limits both counts to two, the number of channels in these buffers.
            const int numIns = activeInputs.countNumberOfSetBits();
            const int numOuts = activeOutputs.countNumberOfSetBits();
            {
                const juce::ScopedLock sl (lock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(),
                                                                numIns,
                                                                outputs.getArrayOfWritePointers(),
                                                                numOuts,
                                                                syntheticBlock,
                                                                {});
            }

            // One sample other than zero in an active output clears the flag for good; inactive
            // outputs are not looked at.
            for (int ch = 0; ch < numOuts; ++ch)
                if (outputs.getMagnitude (ch, 0, syntheticBlock) != 0.0f)
                    probe.outputStayedSilent = false;

            probe.lastInputChannels = numIns;
            probe.lastOutputChannels = numOuts;
            ++probe.callbacks;
            // 512 samples at 48 kHz last 10.67 ms, cut to 10. wait() returns early when
            // stopThread() notifies the thread, unlike a plain sleep.
            wait ((int) (1000.0 * syntheticBlock / syntheticRate));
        }
    }

    const bool canOpen;
    const bool hangsOnClose;
    const bool callsBack;
    SyntheticDeviceProbe& probe;
    // Guards the callback pointer, and is held by the device thread for the whole callback.
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};
} // namespace

SyntheticAudioDeviceType::SyntheticAudioDeviceType (Devices devicesToOffer, SyntheticDeviceProbe& probeToUse)
    : juce::AudioIODeviceType ("Synthetic")
    , devices (devicesToOffer)
    , probe (probeToUse)
{
}

SyntheticAudioDeviceType::~SyntheticAudioDeviceType()
{
    ++probe.typesDeleted;
    if (! juce::MessageManager::existsAndIsCurrentThread())
        ++probe.typesDeletedOffMessageThread;
}

juce::StringArray SyntheticAudioDeviceType::getDeviceNames (bool) const
{
    if (devices == Devices::none)
        return {};

    return { "Synthetic Sine" };
}

int SyntheticAudioDeviceType::getDefaultDeviceIndex (bool) const { return devices == Devices::none ? -1 : 0; }

int SyntheticAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && devices != Devices::none ? 0 : -1;
}

juce::AudioIODevice* SyntheticAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName)
{
    if (devices == Devices::none)
        return nullptr;

    // The output name wins; the input name serves when a device is asked for by input alone.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
    return new SyntheticAudioDevice (name.isNotEmpty() ? name : juce::String ("Synthetic Sine"),
                                     devices != Devices::failsToOpen,
                                     devices == Devices::hangsOnClose,
                                     devices != Devices::idle,
                                     probe);
}
} // namespace testsupport
