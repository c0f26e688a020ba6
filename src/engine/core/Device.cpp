/*
 * Owns the audio device manager and connects the driver's callbacks to the engine. open creates
 * the manager if there is none, opens the output and registers the audio and MIDI callbacks; close
 * and tearDown undo this within a time budget. In between, the driver's start call prepares the
 * engine, its block callback renders and counts, and its stop call releases. Rate, block size and
 * latencies are kept in atomics for the queries. The manager pointer becomes null once a late
 * close has taken the manager, so code that can run after that tests it first.
 */
#include "engine/core/Device.h"

#include "engine/core/DeviceTeardown.h"
#include "engine/core/EngineNotices.h"
#include "engine/inputs/MidiInputs.h"
#include "engine/render/LiveRender.h"
#include "engine/transport/Playback.h"
#include "engine/transport/Transport.h"
#include "util/ThreadChecks.h"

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

Device::Device (Context c)
    : context (std::move (c))
{
    makeManager();
}

Device::~Device() = default;

void Device::makeManager()
{
    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    // Types must be added before the first initialise: the manager creates the framework's own
    // types only while its list is empty.
    if (context.deviceTypes)
        context.deviceTypes (*deviceManager);

    deviceManager->addChangeListener (this);
}

juce::String Device::open()
{
    if (deviceManager == nullptr)
        makeManager();

    // No inputs, two outputs, no saved state, and a fallback to the default device if the first
    // choice fails.
    auto error = deviceManager->initialise (0, 2, nullptr, true);

    // Without any device the manager reports no error but opens nothing.
    if (error.isEmpty() && deviceManager->getCurrentAudioDevice() == nullptr)
        error = "No audio output device is available.";

    // Stored before the error return, so a failed open is recorded as well.
    outputMissing.store (deviceManager->getCurrentAudioDevice() == nullptr);

    if (error.isNotEmpty())
        return error;

    renderedBlocks.store (0, std::memory_order_relaxed);
    // With a device open, the manager calls audioDeviceAboutToStart from inside this call, so the
    // engine is prepared before its first block. The block count is reset above for the same
    // reason: blocks may arrive from here on.
    deviceManager->addAudioCallback (this);
    deviceManager->addMidiInputDeviceCallback ({}, &context.midiInputs.getCallback());
    readDeviceFigures();
    // Set last, when the callbacks and figures are in place; close clears it first.
    opened.store (true);
    return {};
}

void Device::close (int budgetMs)
{
    opened.store (false);

    if (deviceManager == nullptr)
        return;

    // This makes the manager call audioDeviceStopped, so the render is released here, before the
    // timed close begins.
    deviceManager->removeAudioCallback (this);
    hxv::closeDeviceWithin (*deviceManager, budgetMs,
                            [this]
                            {
                                // A driver that does not return: the manager goes once the close
                                // ends, and the next open builds a new one.
                                deviceManager->removeChangeListener (this);
                                // Key and callback must be the same pair that open registered, or
                                // nothing is removed.
                                deviceManager->removeMidiInputDeviceCallback ({}, &context.midiInputs.getCallback());
                                return std::move (deviceManager);
                            });
}

void Device::tearDown (int budgetMs)
{
    // Null here means an earlier close ran late and took the manager with it, which leaves nothing
    // to tear down.
    if (deviceManager == nullptr)
        return;

    // Goes first, so that disabling the MIDI inputs below sends no change message back to this
    // object.
    deviceManager->removeChangeListener (this);

    // MIDI inputs must not outlive the engine as their callback, even when the manager's
    // deletion below is late and finishes in the background.
    deviceManager->removeMidiInputDeviceCallback ({}, &context.midiInputs.getCallback());
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (deviceManager->isMidiInputDeviceEnabled (input.identifier))
            deviceManager->setMidiInputDeviceEnabled (input.identifier, false);

    // Only the close, which a driver may hang in, runs on another thread; the manager itself
    // is deleted on this one, now or once a late close has ended.
    const auto takeManager = [this] { return std::move (deviceManager); };
    // True means the close ended in time and the manager is still ours to delete; otherwise
    // takeManager has already moved it out.
    if (hxv::closeDeviceWithin (*deviceManager, budgetMs, takeManager))
        deviceManager.reset();
}

void Device::readDeviceFigures()
{
    // Without a current device the earlier figures stay. The manager itself must exist, which open
    // has ensured.
    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        sampleRate.store (device->getCurrentSampleRate());
        blockSize.store (device->getCurrentBufferSizeSamples());
        outputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()));
        inputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()));
    }
}

void Device::setRenderFigures (int block, double rate) noexcept
{
    // Zeros are stored as they come; the queries that divide by the rate put in a default of their
    // own.
    sampleRate.store (rate);
    blockSize.store (block);
}

//==============================================================================
// Latency and position; any thread unless noted.

int Device::getInputLatencySamples() const noexcept
{
    const auto& separate = context.inputs.getSeparateInput();

    if (separate.isActive())
    {
        // The separate input has its own delay, asked for in samples at the main device's rate so
        // that it can be added to the output latency.
        const auto rate = sampleRate.load();
        return separate.getLatencySamples (rate > 0.0 ? rate : 48000.0);
    }

    return inputLatency.load();
}

double Device::getTotalLatencyMs() const noexcept
{
    // 256 samples in and 512 out at 48000 Hz make 768 / 48000 * 1000 = 16 ms.
    const auto rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;
    return (getInputLatencySamples() + getOutputLatencySamples()) / rate * 1000.0;
}

void Device::updatePlayheadLatency (int b, double x) noexcept
{
    double latency = 0.0;
    if (x > 0.0 && b > 0)
    {
        // A block of 480 at 48000 Hz is 10 ms, and an output latency of 960 adds 20 ms. A reported
        // 14400 would be 0.3 s, over the quarter-second bound, so it is left out and 10 ms remain.
        // The sum is held at 80 ms at most.
        latency = b / x;
        const auto output = outputLatency.load();
        if (output > 0 && output / x <= 0.25)
            latency += output / x;
    }
    playheadLatency.store (juce::jlimit (0.0, 0.08, latency));
}

double Device::getPlayheadLatency() const noexcept
{
    return juce::jlimit (0.0, 0.08, playheadLatency.load());
}

double Device::getPlayheadBeats() const
{
    // A stopped transport shows its exact position. Just after a start from zero the difference is
    // negative, and the result is held at 0 until the latency has passed.
    const auto latency = context.transport.isRunning() ? getPlayheadLatency() : 0.0;
    const auto beats = juce::jmax (context.transport.getBpm(), 30.0) / 60.0
                       * (context.playback.getCurrentPosition() - latency);
    return beats > 0.0 ? beats : 0.0;
}

juce::StringArray Device::getInputChannelNames() const
{
    if (context.inputs.getSeparateInput().isActive())
        return context.inputs.getSeparateInput().getInputChannelNames();
    if (deviceManager != nullptr)
        if (auto* device = deviceManager->getCurrentAudioDevice())
            return device->getInputChannelNames();
    return {};
}

//==============================================================================
// The framework's calls: the device callback and the manager's change messages.

void Device::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                               int numInputChannels,
                                               float* const* outputChannelData,
                                               int numOutputChannels,
                                               int numSamples,
                                               const juce::AudioIODeviceCallbackContext&)
{
    ORVANE_ASSERT_NOT_MESSAGE_THREAD;
    context.render.renderDeviceBlock (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                      numSamples);
    // Counted after the render, so the number stands for finished blocks.
    countRenderedBlock();
}

void Device::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    outputLatency.store (juce::jmax (0, device->getOutputLatencyInSamples()));
    inputLatency.store (juce::jmax (0, device->getInputLatencyInSamples()));
    // True only for an ASIO device that was opened without active input channels. The inputs hear
    // of it before the engine is prepared.
    context.inputs.mainDeviceStarting (isAsioDevice (device) && activeInputs (device) == 0);
    context.source.prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}

void Device::audioDeviceStopped()
{
    context.source.releaseResources();
    context.inputs.mainDeviceStopped (context.shuttingDown.load());
}

void Device::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages arrive later than the change itself, so one may come in after the manager
    // was given away.
    if (deviceManager == nullptr || source != deviceManager.get())
        return;

    juce::String restoreId;

    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        sampleRate.store (device->getCurrentSampleRate());
        blockSize.store (device->getCurrentBufferSizeSamples());
        outputLatency.exchange (juce::jmax (0, device->getOutputLatencyInSamples()));
        restoreId = context.inputs.mainDeviceChanged (*device, isAsioDevice (device), activeInputs (device) > 0,
                                                      context.shuttingDown.load());
    }
    else
    {
        context.inputs.mainDeviceGone();
    }

    // A non-empty id names the input device to select again; listeners are told directly from here
    // only when there is nothing to restore.
    if (restoreId.isNotEmpty())
        context.inputs.setIndependentInputDevice (restoreId);
    else
        inputDeviceChanged();
}

void Device::setDeviceLatencies (int inputSamples, int outputSamples) noexcept
{
    inputLatency.exchange (inputSamples);
    outputLatency.exchange (outputSamples);
}

void Device::inputDeviceChanged()
{
    context.notices.postToListeners ([] (EngineListener* l) { l->audioDeviceChanged(); });
}
} // namespace hxv
