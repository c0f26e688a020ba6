#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// The framework's entry points into the engine: the audio source, the device callback and the
// device manager's change messages. Each hands over to the render or the lifecycle code.
namespace hxv
{
namespace
{
int activeInputs (juce::AudioIODevice* device)
{
    return device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0;
}

bool isAsioDevice (juce::AudioIODevice* device)
{
    return device != nullptr && device->getTypeName().equalsIgnoreCase ("ASIO");
}
} // namespace

void AudioEngine::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // A device that reports no rate or block size keeps its zeros in the engine's figures while
    // the processors and chains are prepared for 44100 Hz and 512 samples.
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int block = samplesPerBlockExpected >= 1 ? samplesPerBlockExpected : 512;
    sampleRate.store (newSampleRate);
    blockSize.store (samplesPerBlockExpected);

    midiPlayer.prepareToPlay (rate, block);
    audioTrackEngine.prepareToPlay (rate, block);
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto& slot : trackSlots.getListLocked())
            slot->prepareToPlay (rate, block);
    }
    fxChains.prepare (rate, block);

    liveRenderer.prepare (block, newSampleRate);
    fxChains.releaseRetiredFxChains();

    // Pad holds end with the device; the rate index may have come from a knob.
    pads.releaseAllHolds();
    pads.getNoteRepeat().reset();
    midiInputs.clampNoteRepeatRate();
}

void AudioEngine::releaseResources()
{
    liveRenderer.release();
    fxChains.resetAllFxChains();
    fxChains.releaseRetiredFxChains();
}

void AudioEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    liveRenderer.renderBlock (nullptr, info);
    renderedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                    int numInputChannels,
                                                    float* const* outputChannelData,
                                                    int numOutputChannels,
                                                    int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    ORVANE_ASSERT_NOT_MESSAGE_THREAD;
    liveRenderer.renderDeviceBlock (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
    renderedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    deviceOutputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()));
    deviceInputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()));
    audioInputs.mainDeviceStarting (isAsioDevice (device) && activeInputs (device) == 0);
    prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}

void AudioEngine::audioDeviceStopped()
{
    releaseResources();
    audioInputs.mainDeviceStopped (shuttingDown.load());
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager == nullptr || source != deviceManager.get())
        return;

    juce::String restoreId;

    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        sampleRate.store (device->getCurrentSampleRate());
        blockSize.store (device->getCurrentBufferSizeSamples());
        deviceOutputLatency.exchange (juce::jmax (0, device->getOutputLatencyInSamples()));
        restoreId = audioInputs.mainDeviceChanged (*device, isAsioDevice (device), activeInputs (device) > 0,
                                              shuttingDown.load());
    }
    else
    {
        audioInputs.mainDeviceGone();
    }

    if (restoreId.isNotEmpty())
        audioInputs.setIndependentInputDevice (restoreId);
    else
        notices.postToListeners ([] (Listener* l) { l->audioDeviceChanged(); });
}

//==============================================================================
// AudioInputs::Device: what the inputs reach of the main device.

juce::AudioDeviceManager* AudioEngine::getInputDeviceManager() noexcept { return deviceManager.get(); }
double AudioEngine::getInputDeviceRate() const noexcept { return sampleRate.load(); }
void AudioEngine::readInputDeviceFigures() { readDeviceFigures(); }

void AudioEngine::setDeviceLatencies (int inputSamples, int outputSamples) noexcept
{
    deviceInputLatency.exchange (inputSamples);
    deviceOutputLatency.exchange (outputSamples);
}

void AudioEngine::setDeviceInputLatency (int samples) noexcept { deviceInputLatency.exchange (samples); }
void AudioEngine::inputDeviceChanged() { notices.postToListeners ([] (Listener* l) { l->audioDeviceChanged(); }); }
} // namespace hxv
