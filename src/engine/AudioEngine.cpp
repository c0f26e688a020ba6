#include "engine/AudioEngine.h"

#include "dsp/AudioFileChecks.h"
#include "engine/core/DeviceTeardown.h"
#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
namespace
{
constexpr int deviceTeardownBudgetMs = 400;
} // namespace

AudioEngine::AudioEngine()
    : AudioEngine (DeviceTypeSource {})
{
}

AudioEngine::AudioEngine (DeviceTypeSource deviceTypes)
    : deviceTypeSource (std::move (deviceTypes))
{
    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    if (deviceTypeSource)
        deviceTypeSource (*deviceManager);

    dsp::registerCheckedFormats (formatManager);

    deviceManager->addChangeListener (this);
    midiPlayer.setListener (&noteRouting);
    midiPlayer.setInternalSynthEnabled (false);

    for (int i = 1; i <= 16; ++i)
        trackSlots.addTrackSlot ("Track " + juce::String (i));

    notices.startWatching();
}

AudioEngine::~AudioEngine()
{
    notices.stopWatching();
    instruments.getPluginHost().stopScan();
    aliveToken->store (false, std::memory_order_release);
    shuttingDown.store (true);

    trackSlots.clearFastTable();

    // A running load drops its result; the join still lasts until the current parse ends.
    instruments.shutDownSoundFontLoader();

    shutdown();
    fxChains.clearAllFxChains();
    fxChains.releaseRetiredFxChains();

    if (deviceManager != nullptr)
    {
        deviceManager->removeChangeListener (this);

        // MIDI inputs must not outlive the engine as their callback, even when the manager's
        // deletion below is late and finishes in the background.
        deviceManager->removeMidiInputDeviceCallback ({}, &midiInputs.getCallback());
        for (const auto& input : juce::MidiInput::getAvailableDevices())
            if (deviceManager->isMidiInputDeviceEnabled (input.identifier))
                deviceManager->setMidiInputDeviceEnabled (input.identifier, false);

        // Only the close, which a driver may hang in, runs on another thread; the manager itself
        // is deleted on this one, now or once a late close has ended.
        const auto takeManager = [this] { return std::move (deviceManager); };
        if (hxv::closeDeviceWithin (*deviceManager, deviceTeardownBudgetMs, takeManager))
            deviceManager.reset();
    }

    // Slots go before the samplers and the format manager they refer to.
    trackSlots.clear();
}

juce::String AudioEngine::initialise()
{
    if (initialised.load())
        return {};

    if (deviceManager == nullptr)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        if (deviceTypeSource)
            deviceTypeSource (*deviceManager);

        deviceManager->addChangeListener (this);
    }

    auto error = deviceManager->initialise (0, 2, nullptr, true);

    // Without any device the manager reports no error but opens nothing.
    if (error.isEmpty() && deviceManager->getCurrentAudioDevice() == nullptr)
        error = "No audio output device is available.";

    outputDeviceMissing.store (deviceManager->getCurrentAudioDevice() == nullptr);

    if (error.isNotEmpty())
        return error;

    renderedBlocks.store (0, std::memory_order_relaxed);
    deviceManager->addAudioCallback (this);
    deviceManager->addMidiInputDeviceCallback ({}, &midiInputs.getCallback());
    midiInputs.refreshMidiInputDevices();
    readDeviceFigures();
    initialised.store (true);

    notices.startWatching();

    instruments.startDefaultSoundFontLoad();
    return {};
}

void AudioEngine::shutdown()
{
    if (playback.isRecordingAudio())
        playback.stopRecording (false);

    audioInputs.getSeparateInput().stop();

    if (!initialised.load())
        return;

    playback.stop();
    initialised.store (false);
    padControllerOutput.disconnect();

    if (deviceManager != nullptr)
    {
        deviceManager->removeAudioCallback (this);
        closeDeviceWithin (deviceTeardownBudgetMs);
    }
}

void AudioEngine::closeDeviceWithin (int milliseconds)
{
    hxv::closeDeviceWithin (*deviceManager, milliseconds,
                            [this]
                            {
                                // A driver that does not return: the manager goes once the close
                                // ends, and the next initialise builds a new one.
                                deviceManager->removeChangeListener (this);
                                deviceManager->removeMidiInputDeviceCallback ({}, &midiInputs.getCallback());
                                return std::move (deviceManager);
                            });
}

void AudioEngine::readDeviceFigures()
{
    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        sampleRate.store (device->getCurrentSampleRate());
        blockSize.store (device->getCurrentBufferSizeSamples());
        deviceOutputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()));
        deviceInputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()));
    }
}

int AudioEngine::getInputLatencySamples() const noexcept
{
    const auto& separate = audioInputs.getSeparateInput();

    if (separate.isActive())
    {
        const auto rate = sampleRate.load();
        return separate.getLatencySamples (rate > 0.0 ? rate : 48000.0);
    }

    return deviceInputLatency.load();
}

void AudioEngine::scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised)
{
    delayedCalls.callAfterDelay (milliseconds,
                                 [this, token = aliveToken, work = std::move (work), needsInitialised]
                                 {
                                     // The token is read first: the engine may be gone.
                                     if (!token->load (std::memory_order_acquire) || shuttingDown.load())
                                         return;
                                     if (needsInitialised && !initialised.load())
                                         return;
                                     work();
                                 });
}
} // namespace hxv
