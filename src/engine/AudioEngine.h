#pragma once

/*  The audio engine.

    What it is for: the one façade every caller uses for sound: the device, the transport, the
    per-track instrument slots, the pad samplers, the audio tracks, the chains, buses and master,
    the live and offline renders, and the inputs. Its parts live in engine/core (device, notices,
    meters, the note FIFOs), transport (position, MIDI sequence player), slots (track
    instruments), render (live and offline renders, MixRender, master limiter), inputs (audio and
    MIDI input, the second device, loopback capture), pads (pad sampler, controller, chops) and
    tracks (audio tracks, chains, bus rules). The audio inputs are an object of their own
    (AudioInputs, through getInputs()), which reaches the main device through AudioInputs::Device;
    so is the transport's state (Transport, through getTransport()), kept in step with the sources
    by play, stop and seek (Playback, through getPlayback(), with the audio file it may play); so
    are the offline renders (OfflineRender, through getOfflineRender()), the live render's mix,
    declicks and meters (LiveRender, through getLiveRender()), the tracks' instrument slots
    (TrackSlots, through getSlots()) and the pads (Pads, through getPads()), with the notes the
    tracks audition (Audition, through getAudition()); so are what the slots play (Instruments,
    through getInstruments()), the effect chains (FxChains, through getFxChains()), the send
    returns (Sends, through getSends()), the MIDI input (MidiInputs, through getMidiInputs()), the
    listeners (EngineNotices, through getNotices()), where notes go (NoteRouting, through
    getNoteRouting(), the MIDI player's listener) and the main device with its figures and
    latencies (Device, through getDevice(), the device's callback).

    What it must never do: the render never allocates, frees, locks what the message thread holds,
    waits, logs or reads the project tree; it reads atomics and snapshots published by the message
    thread, and commands reach it through fixed-size FIFOs that drop (and count) when full. The
    engine never includes the project tree or the UI; the project's follower drives it.

    Threads: set up, torn down and driven from the message thread; the device thread runs the
    render; listeners hear from it on the message thread only.
*/

#include "dsp/CombReverb.h"
#include "dsp/DelayProcessor.h"
#include "dsp/DynamicEq.h"
#include "dsp/MixerGraph.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/TrackFxChain.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/FxChains.h"
#include "engine/inputs/AudioInputs.h"
#include "engine/inputs/MidiInputs.h"
#include "engine/core/Device.h"
#include "engine/core/EngineNotices.h"
#include "engine/core/LevelMeter.h"
#include "engine/render/LiveRender.h"
#include "engine/render/MasterLimiter.h"
#include "engine/render/MixRender.h"
#include "engine/render/OfflineRender.h"
#include "engine/render/Sends.h"
#include "engine/transport/MidiSequencePlayer.h"
#include "engine/transport/AudioFileSource.h"
#include "engine/transport/Playback.h"
#include "engine/transport/Transport.h"
#include "engine/pads/MpcNoteRepeat.h"
#include "engine/pads/MpcPadSampler.h"
#include "engine/pads/Pads.h"
#include "engine/slots/Audition.h"
#include "engine/slots/Instruments.h"
#include "engine/slots/NoteRouting.h"
#include "instruments/BuiltInSynth.h"
#include "engine/slots/TrackSlots.h"
#include "instruments/PadControllerOutput.h" // audio and MIDI input
#include "engine/render/BedRenderResult.h" // transport and renders
#include "util/DelayedCalls.h"
#include "util/PublishedSnapshot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace hxv
{
class TrackInstrumentSlot;

/**
    The one real-time audio engine of the application. Created on the heap by the application,
    opened by `initialise` and closed by `shutdown`, all on the message thread.

    Threads: the device thread runs the render and, through the MIDI player, the note routing with
    the player lock held. Listeners are called only on the message thread.
*/
class AudioEngine : public juce::AudioSource
{
public:
    using Listener = EngineListener;
    using VisualizationListener = EngineVisualizationListener;

    /** Registers the device types the engine may open; empty means the framework's own (ALSA
        and JACK here). Tests pass a synthetic type so that no hardware is needed. */
    using DeviceTypeSource = std::function<void (juce::AudioDeviceManager&)>;

    AudioEngine();
    explicit AudioEngine (DeviceTypeSource deviceTypes);
    ~AudioEngine() override;

    //==============================================================================
    /** Opens the default output device with two outputs and no inputs; returns the error
        text, empty on success (also when already initialised). */
    juce::String initialise();
    /** Stops the transport and closes the device; safe to call twice. */
    void shutdown();
    /** The main device: its manager, figures and latencies, and the playhead's position. */
    Device& getDevice() noexcept { return device; }
    const Device& getDevice() const noexcept { return device; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    AudioTrackEngine& getAudioTrackEngine() noexcept { return audioTrackEngine; }
    /** Which device records and how: the main device's input channels or a separate capture. */
    AudioInputs& getInputs() noexcept { return audioInputs; }
    const AudioInputs& getInputs() const noexcept { return audioInputs; }
    MidiSequencePlayer& getMidiPlayer() noexcept { return midiPlayer; }
    /** The tracks' instrument slots, their lookups and synth settings by track. */
    TrackSlots& getSlots() noexcept { return trackSlots; }
    const TrackSlots& getSlots() const noexcept { return trackSlots; }
    /** The pad samplers, the deck's pad state, note repeat and the preview sampler. */
    Pads& getPads() noexcept { return pads; }
    const Pads& getPads() const noexcept { return pads; }
    /** The notes the first sixteen tracks audition; the pads' and timed notes stay here. */
    Audition& getAudition() noexcept { return audition; }
    /** Where the transport stands, its loop, tempo and count-in; getPlayback() moves it. */
    Transport& getTransport() noexcept { return transport; }
    const Transport& getTransport() const noexcept { return transport; }

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================
    /** The listeners and visualisation listeners, and the posts that reach them. */
    EngineNotices& getNotices() noexcept { return notices; }
    /** Where a track's notes go, its pads or its slot: previews, timed notes, the player's events. */
    NoteRouting& getNoteRouting() noexcept { return noteRouting; }
    /** The MIDI inputs chosen and the keyboards' and pad controller's messages and modes. */
    MidiInputs& getMidiInputs() noexcept { return midiInputs; }
    const MidiInputs& getMidiInputs() const noexcept { return midiInputs; }

    //==============================================================================

    //==============================================================================
    // Transport and renders
    /** Play, pause, stop and seek, the MIDI and audio-file loads, recording, the test tone and
        the status line. */
    Playback& getPlayback() noexcept { return playback; }
    const Playback& getPlayback() const noexcept { return playback; }

    /** The device callback's mix and the master and send meters. */
    LiveRender& getLiveRender() noexcept { return liveRenderer; }
    const LiveRender& getLiveRender() const noexcept { return liveRenderer; }

    /** The bounce and the stems' beds; while one runs, transport calls and loaders return at once. */
    OfflineRender& getOfflineRender() noexcept { return offlineRenderer; }
    const OfflineRender& getOfflineRender() const noexcept { return offlineRenderer; }
    /** What the tracks' slots play: instrument assignment, the default SoundFont, the catalogue,
        the expansions and the plug-in host. */
    Instruments& getInstruments() noexcept { return instruments; }
    const Instruments& getInstruments() const noexcept { return instruments; }
    /** The instrument tracks' and the buses' effect chains, and the chains they retired. */
    FxChains& getFxChains() noexcept { return fxChains; }
    const FxChains& getFxChains() const noexcept { return fxChains; }
    /** The two send returns, their gains, mutes and effects; the tracks' send levels. */
    Sends& getSends() noexcept { return sends; }
    const Sends& getSends() const noexcept { return sends; }
    // end of transport and renders

private:
    void scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised);

    //==============================================================================
    Device device;
    juce::AudioFormatManager formatManager;
    AudioTrackEngine audioTrackEngine;
    AudioInputs audioInputs { device.getInputsDevice() };
    MidiSequencePlayer midiPlayer;
    std::atomic<bool> autoStopPending { false };

    std::atomic<bool> shuttingDown { false };
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    EngineNotices notices { shuttingDown, aliveToken };
    Audio::MixerGraph mixerGraph;
    DynamicEq playbackEq;
    std::atomic<float> vocalLevel { 0.0f };
    Instruments instruments { { trackSlots, pads, midiPlayer, offlineRenderer, formatManager, shuttingDown,
                                device.getRateValue(), device.getBlockValue() } };
    Pads pads { trackSlots, formatManager, instruments.getExpansionIndex(), padControllerOutput,
                [this] (int milliseconds, std::function<void()> work)
                { scheduleAfterDelay (milliseconds, std::move (work), false); } };

    TrackSlots trackSlots { formatManager, pads.getSamplers(), device.getRateValue(), device.getBlockValue() };

    Audition audition { trackSlots, pads.getSamplers(), device.getRateValue() };
    FxChains fxChains { trackSlots };
    Sends sends { trackSlots };


    //==============================================================================
    // Audio and MIDI input
    PadControllerOutput padControllerOutput;
    MidiInputs midiInputs { *this, padControllerOutput, shuttingDown, aliveToken };
    NoteRouting noteRouting { { trackSlots, pads, audition, audioTrackEngine, padControllerOutput, autoStopPending,
                                liveRenderer, [this] (int milliseconds, std::function<void()> work)
                                { scheduleAfterDelay (milliseconds, std::move (work), true); } } };
    // end of audio and MIDI input

    //==============================================================================
    // Transport and renders
    Transport transport;
    Playback playback { { transport, midiPlayer, audioTrackEngine, trackSlots, pads, audition, noteRouting, instruments,
                          fxChains, audioInputs, liveRenderer, offlineRenderer, notices, padControllerOutput,
                          formatManager, autoStopPending, device.getOpenValue(), device.getRateValue(),
                          device.getBlockValue(),
                          [this] { return device.getInputLatencySamples() + device.getOutputLatencySamples(); } } };
    RenderParts renderParts() noexcept;
    OfflineRender offlineRenderer { renderParts() };
    LiveRender liveRenderer { renderParts() };
    // end of transport and renders

    // Last, so the calls still pending are cancelled before anything they would touch goes.
    util::DelayedCalls delayedCalls;

    friend struct AudioEngineLockHolder; // tests reach the pad controller's output
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace hxv
