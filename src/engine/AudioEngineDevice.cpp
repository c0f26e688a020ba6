/*
 * Prepares the players, slots and effect chains for a rate and block size, and hands incoming
 * blocks to the render. audioDeviceAboutToStart stores the latencies and goes on to prepareToPlay,
 * while audioDeviceStopped ends in releaseResources. A chain that no longer fits is exchanged for
 * a rebuilt one and retired, and the retired chains are released at the end of both prepareToPlay
 * and releaseResources. Blocks from a pulling host and from the device callback are counted in the
 * same renderedBlocks.
 */
#include "engine/AudioEngine.h"

#include "engine/TrackInstrumentSlot.h"

// The framework's entry points into the engine: the audio source, the device callback and the
// device manager's change messages. Each hands over to the render or the lifecycle code.
namespace hxv
{
namespace
{
/** A chain built for other settings is rebuilt from its current state; any other is reset. */
std::shared_ptr<TrackFxChain> chainForSettings (const std::shared_ptr<TrackFxChain>& chain, double rate, int block)
{
    if (chain == nullptr)
        return {};

    // A chain built for 512 samples at 48000 Hz still fits a block of 256, but not one of 1024 or
    // a rate of 44100.
    const bool fits = std::abs (chain->sampleRate - rate) <= 0.5 && chain->blockSize >= block;
    if (fits || chain->sourceJson.isEmpty())
    {
        chain->resetUnits();
        // An empty result tells the caller to keep the chain it has, which has just been reset in
        // place.
        return {};
    }

    return buildTrackFxChain (juce::JSON::parse (chain->getStateJson()), rate, block);
}
} // namespace

void AudioEngine::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // A rate of zero or less becomes 44100 and a block below one becomes 1, so nothing below is
    // prepared with an empty block.
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int block = juce::jmax (1, samplesPerBlockExpected);
    sampleRate.store (rate);
    blockSize.store (block);

    midiPlayer.prepareToPlay (rate, block);
    audioTrackEngine.prepareToPlay (rate, block);
    emptyMidi.ensureSize (256);
    chainSampleRate = rate;
    // Chains are built for at least 64 samples, so moving between device blocks of 16, 32 and 64
    // at one rate needs no rebuild.
    chainBlockSize = juce::jmax (64, block);

    for (int bus = 0; bus < 4; ++bus)
        if (auto rebuilt = chainForSettings (getBusFxChain (bus), chainSampleRate, chainBlockSize))
            retireFxChain (exchangeBusFxChain (bus, std::move (rebuilt)));

    {
        // Held over the whole loop so that the slot list cannot change while its slots are
        // prepared and their chains exchanged.
        const juce::ScopedLock sl (slotListLock);
        for (auto& slot : slots)
        {
            slot->prepareToPlay (rate, block);
            if (auto rebuilt = chainForSettings (slot->getFxChain(), chainSampleRate, chainBlockSize))
                retireFxChain (slot->exchangeFxChain (std::move (rebuilt)));
        }
    }

    prepareRender (block, rate);

    masterMeters.clear();
    sendAMeters.clear();
    sendBMeters.clear();
    masterLevel.store (0.0f);
    masterPeak.store (0.0f);
    releaseRetiredFxChains();
}

void AudioEngine::releaseResources()
{
    releaseRender();
    masterMeters.clear();
    sendAMeters.clear();
    sendBMeters.clear();
    masterLevel.store (0.0f);
    masterPeak.store (0.0f);
    releaseRetiredFxChains();
}

void AudioEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    renderBlock (nullptr, info);
    renderedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                    int numInputChannels,
                                                    float* const* outputChannelData,
                                                    int numOutputChannels,
                                                    int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    renderDeviceBlock (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
    renderedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Stored before prepareToPlay runs, with a negative report from the driver counted as zero.
    deviceOutputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()));
    deviceInputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()));
    prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}

void AudioEngine::audioDeviceStopped() { releaseResources(); }

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    postToListeners ([] (Listener* l) { l->audioDeviceChanged(); });
}
} // namespace hxv
