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
    MixRender::setUpSendEffects (sendReverb, sendDelay, getSendShape(), 44100.0, 2048);

    deviceManager->addChangeListener (this);
    midiPlayer.setListener (this);
    midiPlayer.setInternalSynthEnabled (false);

    for (auto& slot : visualizationListeners)
        slot.store (nullptr);

    for (int i = 1; i <= 16; ++i)
        trackSlots.addTrackSlot ("Track " + juce::String (i));

    instrumentCatalog.load (getInstrumentCatalogFile());
    instrumentCatalogCreated = (double) juce::Time::currentTimeMillis() / 1000.0;

    pluginHost.loadKnownPluginList (getKnownPluginsFile());
    pluginHost.loadSearchPaths (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                    .getChildFile (".orvane")
                                    .getChildFile ("vst3_paths.json"));

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (10);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    pluginHost.stopScan();
    aliveToken->store (false, std::memory_order_release);
    shuttingDown.store (true);

    trackSlots.clearFastTable();

    // A running load drops its result; the join still lasts until the current parse ends.
    defaultSoundFont.beginShutdown();
    waitForSoundFontLoader();

    shutdown();
    clearAllFxChains();
    releaseRetiredFxChains();

    if (deviceManager != nullptr)
    {
        deviceManager->removeChangeListener (this);

        // MIDI inputs must not outlive the engine as their callback, even when the manager's
        // deletion below is late and finishes in the background.
        deviceManager->removeMidiInputDeviceCallback ({}, this);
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
    deviceManager->addMidiInputDeviceCallback ({}, this);
    refreshMidiInputDevices();
    readDeviceFigures();
    initialised.store (true);

    if (!isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (10);

    startDefaultSoundFontLoad();
    return {};
}

void AudioEngine::shutdown()
{
    if (audioRecording.exchange (false))
    {
        audioTrackEngine.stopRecording (false);
        postToListeners ([] (Listener* l) { l->recordingStateChanged (false); });
    }

    audioInputs.getSeparateInput().stop();

    if (!initialised.load())
        return;

    stop();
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
                                deviceManager->removeMidiInputDeviceCallback ({}, this);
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

std::map<juce::String, juce::StringArray> AudioEngine::getExpansionPresetsByCategory() const
{
    return expansionIndex.getPresetsByCategory();
}

int AudioEngine::scanExpansionsFolder (const juce::File& folder) { return expansionIndex.scanExpansionsFolder (folder); }

std::optional<InstrumentPresetRecord> AudioEngine::findExpansionPreset (const juce::String& id) const
{
    const juce::ScopedLock sl (expansionIndex.getLock());
    if (const auto* record = expansionIndex.findPreset (id))
        return *record;

    return std::nullopt;
}

int AudioEngine::getInputLoudestChannel() const noexcept
{
    const auto& separate = audioInputs.getSeparateInput();
    return separate.isActive() ? separate.getLoudestChannel() : inputLoudestChannel.load (std::memory_order_relaxed);
}

float AudioEngine::getInputPeak() const noexcept
{
    const auto& separate = audioInputs.getSeparateInput();
    return separate.isActive() ? separate.getPeakLevel() : inputPeak.load (std::memory_order_relaxed);
}

float AudioEngine::getInputRms() const noexcept
{
    const auto& separate = audioInputs.getSeparateInput();
    return separate.isActive() ? separate.getRmsLevel() : inputRms.load (std::memory_order_relaxed);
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
} // namespace hxv
