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
/** A chain built from JSON for another rate or a smaller block is rebuilt; any other is reset. */
bool needsRebuild (const TrackFxChain& chain, double rate, int block)
{
    const bool fits = std::abs (chain.sampleRate - rate) <= 0.5 && chain.blockSize >= block;
    return ! fits && chain.sourceJson.isNotEmpty();
}

std::shared_ptr<TrackFxChain> rebuildFor (const TrackFxChain& chain, double rate, int block)
{
    return buildTrackFxChain (util::parseJson (chain.getStateJson()), rate, block);
}

/** The rebuilt chain, or null after resetting one that fits. */
std::shared_ptr<TrackFxChain> chainForSettings (const std::shared_ptr<TrackFxChain>& chain, double rate, int block)
{
    if (chain == nullptr)
        return {};

    if (! needsRebuild (*chain, rate, block))
    {
        chain->resetUnits();
        return {};
    }

    return rebuildFor (*chain, rate, block);
}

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
    chainSampleRate = rate;
    chainBlockSize = juce::jmax (64, block);

    for (int bus = 0; bus < 4; ++bus)
        if (auto rebuilt = chainForSettings (getBusFxChain (bus), chainSampleRate, chainBlockSize))
            retireFxChain (exchangeBusFxChain (bus, std::move (rebuilt)));

    // Chains that need rebuilding are noted under the lock and rebuilt outside it, so the lock
    // is never held while processors are made.
    struct StaleChain
    {
        size_t index;
        int trackIndex;
        std::shared_ptr<TrackFxChain> chain;
    };
    std::vector<StaleChain> stale;
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (size_t i = 0; i < trackSlots.getListLocked().size(); ++i)
        {
            auto& slot = *trackSlots.getListLocked()[i];
            slot.prepareToPlay (rate, block);
            if (auto chain = slot.getFxChain())
            {
                if (needsRebuild (*chain, chainSampleRate, chainBlockSize))
                    stale.push_back ({ i, slot.getTrackIndex(), std::move (chain) });
                else
                    chain->resetUnits();
            }
        }
    }

    for (auto& entry : stale)
    {
        auto rebuilt = rebuildFor (*entry.chain, chainSampleRate, chainBlockSize);
        const juce::ScopedLock sl (trackSlots.getListLock());
        // A slot removed or reused meanwhile keeps its chain and the rebuilt one is dropped.
        if (rebuilt != nullptr && entry.index < trackSlots.getListLocked().size() && trackSlots.getListLocked()[entry.index]->getTrackIndex() == entry.trackIndex)
            retireFxChain (trackSlots.getListLocked()[entry.index]->exchangeFxChain (std::move (rebuilt)));
    }
    stale.clear(); // the retire list must hold the last reference to each old chain

    liveRenderer.prepare (block, newSampleRate);
    releaseRetiredFxChains();

    // Pad holds end with the device; the rate index may have come from a knob.
    pads.releaseAllHolds();
    pads.getNoteRepeat().reset();
    noteRepeatRateIndex.store (juce::jlimit (0, 9, noteRepeatRateIndex.load()));
}

void AudioEngine::releaseResources()
{
    liveRenderer.release();
    resetAllFxChains();
    releaseRetiredFxChains();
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
        postToListeners ([] (Listener* l) { l->audioDeviceChanged(); });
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
void AudioEngine::inputDeviceChanged() { postToListeners ([] (Listener* l) { l->audioDeviceChanged(); }); }
} // namespace hxv
