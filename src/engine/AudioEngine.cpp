/*
 * Builds the engine, opens and closes it, tears it down and runs delayed work for its parts.
 * initialise opens the device first and goes on to the MIDI inputs and the default SoundFont only
 * if that worked; shutdown stops playback before it closes the device. The destructor calls
 * shutdown itself, then lets go of the chains, the device and the slots in that order. Two flags,
 * aliveToken and shuttingDown, tell work that arrives late to do nothing.
 */
#include "engine/AudioEngine.h"

#include "dsp/AudioFileChecks.h"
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

// The device is the first member, so the parts handed to it here are not constructed yet: its
// constructor may keep hold of them but must not call them.
AudioEngine::AudioEngine (DeviceTypeSource deviceTypes)
    : device ({ std::move (deviceTypes), *this, liveRenderer, audioInputs, notices, midiInputs, transport, playback,
                shuttingDown })
{
    dsp::registerCheckedFormats (formatManager);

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
    // Delayed calls hold their own share of the token, so it can still be read once the engine is
    // gone.
    aliveToken->store (false, std::memory_order_release);
    shuttingDown.store (true);

    trackSlots.clearFastTable();

    // A running load drops its result; the join still lasts until the current parse ends.
    instruments.shutDownSoundFontLoader();

    shutdown();
    fxChains.clearAllFxChains();
    fxChains.releaseRetiredFxChains();

    device.tearDown (deviceTeardownBudgetMs);

    // Slots go before the samplers and the format manager they refer to.
    trackSlots.clear();
}

juce::String AudioEngine::initialise()
{
    if (device.isOpen())
        return {};

    if (auto error = device.open(); error.isNotEmpty())
        return error;

    midiInputs.refreshMidiInputDevices();
    notices.startWatching();

    instruments.startDefaultSoundFontLoad();
    return {};
}

void AudioEngine::shutdown()
{
    // This and the separate input come before the open check, so both are stopped even when the
    // main device is closed.
    if (playback.isRecordingAudio())
        playback.stopRecording (false);

    audioInputs.getSeparateInput().stop();

    if (!device.isOpen())
        return;

    playback.stop();
    device.close (deviceTeardownBudgetMs);
    padControllerOutput.disconnect();
}

RenderParts AudioEngine::renderParts() noexcept
{
    return { device,      transport,        playback,    midiPlayer, trackSlots, pads,         audition,
             instruments, audioTrackEngine, audioInputs, fxChains,   sends,      liveRenderer, notices,
             mixerGraph,  playbackEq,       formatManager, vocalLevel, autoStopPending, shuttingDown };
}

void AudioEngine::scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised)
{
    delayedCalls.callAfterDelay (milliseconds,
                                 [this, token = aliveToken, work = std::move (work), needsInitialised]
                                 {
                                     // The token is read first: the engine may be gone.
                                     if (!token->load (std::memory_order_acquire) || shuttingDown.load())
                                         return;
                                     // Tested when the delay ends, not when the call is made, so
                                     // work is dropped if the device was closed in between.
                                     if (needsInitialised && !device.isOpen())
                                         return;
                                     work();
                                 });
}
} // namespace hxv
