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
    listeners (EngineNotices, through getNotices()) and where notes go (NoteRouting, through
    getNoteRouting(), the MIDI player's listener).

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
class AudioEngine : public juce::AudioSource,
                    private juce::AudioIODeviceCallback,
                    private AudioInputs::Device,
                    private juce::ChangeListener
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
    bool isInitialised() const noexcept { return initialised.load(); }
    /** The last initialise() found no output device to open: the transport runs unheard. */
    bool hasNoOutputDevice() const noexcept { return outputDeviceMissing.load(); }

    juce::AudioDeviceManager* getDeviceManager() noexcept { return deviceManager.get(); }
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

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    int getOutputLatencySamples() const noexcept { return deviceOutputLatency.load(); }
    /** The separate capture's latency while it is active, else the main device's. */
    int getInputLatencySamples() const noexcept;
    juce::int64 getRenderedBlockCount() const noexcept { return renderedBlocks.load (std::memory_order_relaxed); }

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================

    //==============================================================================
    void setAutoStopPending (bool pending) noexcept { autoStopPending.store (pending); }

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
    double getPlayheadLatency() const noexcept;
    /** The position shown to the user, trailing the rendered one by the output latency. */
    double getPlayheadBeats() const;
    /** Input plus output latency: the round-trip correction of recordings. */
    double getTotalLatencyMs() const noexcept;
    juce::StringArray getInputChannelNames() const;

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
    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;


    void readDeviceFigures();
    void closeDeviceWithin (int milliseconds);
    void scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised);

    //==============================================================================
    DeviceTypeSource deviceTypeSource;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    juce::AudioFormatManager formatManager;
    AudioTrackEngine audioTrackEngine;
    AudioInputs audioInputs { *this };
    std::atomic<int> deviceInputLatency { 0 }, deviceOutputLatency { 0 };
    std::atomic<bool> initialised { false }, outputDeviceMissing { false };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<juce::int64> renderedBlocks { 0 };
    MidiSequencePlayer midiPlayer;
    std::atomic<bool> autoStopPending { false };

    std::atomic<bool> shuttingDown { false };
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    EngineNotices notices { shuttingDown, aliveToken };
    Audio::MixerGraph mixerGraph;
    DynamicEq playbackEq;
    std::atomic<float> vocalLevel { 0.0f };
    Instruments instruments { { trackSlots, pads, midiPlayer, offlineRenderer, formatManager, shuttingDown, sampleRate,
                                blockSize } };
    Pads pads { trackSlots, formatManager, instruments.getExpansionIndex(), padControllerOutput,
                [this] (int milliseconds, std::function<void()> work)
                { scheduleAfterDelay (milliseconds, std::move (work), false); } };

    TrackSlots trackSlots { formatManager, pads.getSamplers(), sampleRate, blockSize };

    Audition audition { trackSlots, pads.getSamplers(), sampleRate };
    FxChains fxChains { trackSlots };
    Sends sends { trackSlots };


    //==============================================================================
    // Audio and MIDI input
    // AudioInputs::Device (core/AudioEngineDevice.cpp)
    juce::AudioDeviceManager* getInputDeviceManager() noexcept override;
    double getInputDeviceRate() const noexcept override;
    void readInputDeviceFigures() override;
    void setDeviceLatencies (int inputSamples, int outputSamples) noexcept override;
    void setDeviceInputLatency (int samples) noexcept override;
    void inputDeviceChanged() override;

    PadControllerOutput padControllerOutput;
    MidiInputs midiInputs { *this, padControllerOutput, shuttingDown, aliveToken };
    NoteRouting noteRouting { { trackSlots, pads, audition, audioTrackEngine, padControllerOutput, autoStopPending,
                                liveRenderer, [this] (int milliseconds, std::function<void()> work)
                                { scheduleAfterDelay (milliseconds, std::move (work), true); } } };
    // end of audio and MIDI input

    //==============================================================================
    // Transport and renders
    void updatePlayheadLatency (int samplesPerBlockExpected, double newSampleRate) noexcept;

    Transport transport;
    Playback playback { { transport, midiPlayer, audioTrackEngine, trackSlots, pads, audition, noteRouting, instruments,
                          fxChains, audioInputs, liveRenderer, offlineRenderer, notices, padControllerOutput,
                          formatManager, autoStopPending, initialised, sampleRate, blockSize,
                          [this] { return getInputLatencySamples() + getOutputLatencySamples(); } } };
    OfflineRender offlineRenderer { *this };
    friend class OfflineRender; // drives the slots, player and audio tracks while the live output waits
    std::atomic<double> playheadLatency { 0.0 };
    double playheadLatencyOverride = -1.0;
    LiveRender liveRenderer { *this };
    friend class LiveRender; // mixes the slots, pads, player and audio tracks each block
    // end of transport and renders

    // Last, so the calls still pending are cancelled before anything they would touch goes.
    util::DelayedCalls delayedCalls;

    friend struct AudioEngineLockHolder; // tests reach the pad controller's output
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace hxv
