#include "engine/AudioEngine.h"

namespace hxv
{
AudioEngine::AudioEngine() = default;

AudioEngine::AudioEngine (DeviceTypeSource deviceTypes)
    : deviceTypeSource (std::move (deviceTypes))
{
}

AudioEngine::~AudioEngine() { shutdown(); }

juce::String AudioEngine::initialise()
{
    if (initialised)
        return {};

    if (deviceManager == nullptr)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();

        // Types added before the first scan replace the framework's default list.
        if (deviceTypeSource)
            deviceTypeSource (*deviceManager);
    }

    auto error = deviceManager->initialise (0, 2, nullptr, true);

    // Without any device the manager reports no error but opens nothing.
    if (error.isEmpty() && deviceManager->getCurrentAudioDevice() == nullptr)
        error = "No audio output device is available.";

    if (error.isNotEmpty())
    {
        deviceManager->closeAudioDevice();
        return error;
    }

    renderedBlocks.store (0, std::memory_order_relaxed);
    deviceManager->addAudioCallback (this);
    readDeviceFigures();
    initialised = true;
    return {};
}

void AudioEngine::shutdown()
{
    if (!initialised)
        return;

    initialised = false;

    if (deviceManager != nullptr)
    {
        deviceManager->removeAudioCallback (this);
        deviceManager->closeAudioDevice();
    }
}

void AudioEngine::readDeviceFigures()
{
    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        sampleRate.store (device->getCurrentSampleRate(), std::memory_order_release);
        blockSize.store (device->getCurrentBufferSizeSamples(), std::memory_order_release);
        outputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()), std::memory_order_release);
        inputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()), std::memory_order_release);
    }
}

//==============================================================================
// Audio thread: nothing here allocates, locks or waits.
void AudioEngine::audioDeviceIOCallbackWithContext (const float* const*,
                                                    int,
                                                    float* const* outputChannelData,
                                                    int numOutputChannels,
                                                    int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    renderedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate.store (device->getCurrentSampleRate(), std::memory_order_release);
    blockSize.store (device->getCurrentBufferSizeSamples(), std::memory_order_release);
}

void AudioEngine::audioDeviceStopped() {}
} // namespace hxv
