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
    so is the transport's state (Transport, through getTransport()), which play, stop and seek here
    keep in step with the sources, and the audio file it may play (transport/AudioFileSource); so
    are the offline renders (OfflineRender, through getOfflineRender()), the live render's mix,
    declicks and meters (LiveRender, through getLiveRender()), the tracks' instrument slots
    (TrackSlots, through getSlots()) and the pads (Pads, through getPads()), with the notes the
    tracks audition (Audition, through getAudition()).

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
#include "engine/inputs/AudioInputs.h"
#include "engine/core/LevelMeter.h"
#include "engine/render/LiveRender.h"
#include "engine/render/MasterLimiter.h"
#include "engine/render/MixRender.h"
#include "engine/render/OfflineRender.h"
#include "engine/transport/MidiSequencePlayer.h"
#include "engine/transport/AudioFileSource.h"
#include "engine/transport/Transport.h"
#include "engine/pads/MpcNoteRepeat.h"
#include "engine/pads/MpcPadSampler.h"
#include "engine/pads/Pads.h"
#include "engine/slots/Audition.h"
#include "engine/slots/ExpansionInstrumentIndex.h"
#include "engine/slots/TrackSlots.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/PluginHostManager.h"
#include "library/InstrumentCatalog.h"
#include "instruments/PadControllerOutput.h" // audio and MIDI input
#include "engine/render/BedRenderResult.h" // transport and renders
#include "engine/slots/DefaultSoundFont.h" // transport and renders
#include "instruments/IHostedInstrument.h" // transport and renders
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
class SfzInstrument;
class SoundFontPlayer;

/**
    The one real-time audio engine of the application. Created on the heap by the application,
    opened by `initialise` and closed by `shutdown`, all on the message thread.

    Threads: the device thread runs the render and, through the MIDI player, the player-listener
    overrides with the player lock held. Listeners are called only on the message thread.
*/
class AudioEngine : public juce::AudioSource,
                    private juce::AudioIODeviceCallback,
                    private AudioInputs::Device,
                    private juce::ChangeListener,
                    private juce::MidiInputCallback,
                    private MidiPlayerListener,
                    private juce::Timer
{
public:
    /** Called on the message thread only. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void transportStateChanged (TransportState) {}
        virtual void audioDeviceChanged() {}
        virtual void playheadMoved (double /*seconds*/) {}
        virtual void playbackFinished() {}
        virtual void controllerNoteInput (int /*note*/, float /*velocity*/, bool /*down*/) {}
        virtual void controllerPadHit (int /*pad*/, int /*note*/, float /*velocity*/, bool /*flag*/) {}
        virtual void controllerCommand (int /*command*/, int /*value*/, bool /*pressed*/) {}
        virtual void midiControllerStatusChanged (bool /*connected*/, const juce::String& /*deviceName*/) {}
        virtual void controllerPadMuteChanged (int /*pad*/, bool /*muted*/) {}
        virtual void controllerPadSelected (int /*pad*/) {}
        virtual void recordingStateChanged (bool /*recording*/) {}
    };

    /** Called on the audio thread after each block; must only copy and return. */
    class VisualizationListener
    {
    public:
        virtual ~VisualizationListener() = default;
        virtual void outputBlockRendered (const float* left, const float* right, int numSamples) = 0;
        virtual void outputAndInputBlockRendered (const float* left,
                                                  const float* right,
                                                  const juce::AudioBuffer<float>* /*input*/,
                                                  int /*inputStartSample*/,
                                                  int numSamples)
        {
            outputBlockRendered (left, right, numSamples);
        }
    };

    /** Registers the device types the engine may open; empty means the framework's own (ALSA
        and JACK here). Tests pass a synthetic type so that no hardware is needed. */
    using DeviceTypeSource = std::function<void (juce::AudioDeviceManager&)>;
    using Notification = std::function<void (Listener*)>;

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
    /** Where the transport stands, its loop, tempo and count-in; play, stop and seek stay here. */
    Transport& getTransport() noexcept { return transport; }
    const Transport& getTransport() const noexcept { return transport; }
    InstrumentCatalog& getInstrumentCatalog() noexcept { return instrumentCatalog; }
    ExpansionInstrumentIndex& getExpansionIndex() noexcept { return expansionIndex; }
    PluginHostManager& getPluginHost() noexcept { return pluginHost; }

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    int getOutputLatencySamples() const noexcept { return deviceOutputLatency.load(); }
    /** The separate capture's latency while it is active, else the main device's. */
    int getInputLatencySamples() const noexcept;
    juce::int64 getRenderedBlockCount() const noexcept { return renderedBlocks.load (std::memory_order_relaxed); }

    std::map<juce::String, juce::StringArray> getExpansionPresetsByCategory() const;
    int scanExpansionsFolder (const juce::File& folder);
    /** A copy taken under the index's lock, since a scan may rebuild the index meanwhile. */
    std::optional<InstrumentPresetRecord> findExpansionPreset (const juce::String& id) const;
    bool isDefaultSoundFontLoadingOrLoaded() const noexcept { return defaultSoundFont.isLoadingOrLoaded(); }

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    /** Any thread: on the message thread the listeners are called before this returns,
        otherwise the call is queued and dropped if the engine is gone by then. */
    void postToListeners (Notification notification);
    void addVisualizationListener (VisualizationListener* listener);
    /** After this returns no audio-thread call to the listener is running or can start. */
    void removeVisualizationListener (VisualizationListener* listener);
    /** Set by the render when looping sends the playhead back; the timer reports it. */
    void notePlaybackWrapped() noexcept { playbackFinishedPending.store (true); }

    //==============================================================================
    /** Installs an SFZ instrument loaded off the message thread in the track's slot. */
    bool installTrackSfzInstrument (int track, std::unique_ptr<SfzInstrument> instrument, const juce::String& path,
                                    const juce::String& instrumentId);

    void setTrackSend (int track, int send, float level);
    void setSendReturnGain (int send, float gain);
    float getSendReturnGain (int send) const noexcept;
    void setSendReturnMuted (int send, bool muted);
    bool isSendReturnMuted (int send) const noexcept;
    static constexpr float defaultSendReverbRoomSize = 0.62f, defaultSendReverbDamping = 0.45f;
    void setSendReverbRoomSize (float value);
    void setSendReverbDamping (float value);
    float getSendReverbRoomSize() const noexcept { return sendReverbRoomSize; }
    float getSendReverbDamping() const noexcept { return sendReverbDamping; }
    Audio::ReverbProcessor& getSendReverb() noexcept { return sendReverb; }



    //==============================================================================
    void setAutoStopPending (bool pending) noexcept { autoStopPending.store (pending); }

    //==============================================================================
    static int busIndexForName (const juce::String& name);
    bool setBusFxChain (const juce::String& busName, const juce::var& units);
    bool setBusFxParameter (const juce::String& busName, const juce::String& unitId, const juce::String& key, float value);
    juce::String getBusFxChainState (const juce::String& busName) const;
    bool setTrackFxChain (int track, const juce::var& units);
    bool setTrackFxParameter (int track, const juce::String& unitId, const juce::String& key, float value);
    void clearTrackFxChain (int track);
    /** Destroys retired chains that no render holds any more; never on the audio thread. */
    int releaseRetiredFxChains();
    void clearAllFxChains();
    void resetAllFxChains();
    std::shared_ptr<TrackFxChain> getBusFxChain (int bus) const;
    std::shared_ptr<TrackFxChain> exchangeBusFxChain (int bus, std::shared_ptr<TrackFxChain> chain);
    void retireFxChain (std::shared_ptr<TrackFxChain> chain);

    //==============================================================================
    /** The separate capture's levels while it is active, else the main device input's. */
    float getInputPeak() const noexcept;
    float getInputRms() const noexcept;
    void setMasterGain (float gain) noexcept { masterGain.store (gain); }
    float getMasterGain() const noexcept { return masterGain.load(); }
    void setMasterMuted (bool muted) noexcept { masterMuted.store (muted); }
    bool isMasterMuted() const noexcept { return masterMuted.load(); }

    //==============================================================================
    /** Lets go of the pads, their repeats and audition notes and the slot notes they hold. */
    void stopAllPadActivity();
    /** Any thread; lights or darkens a pad of a connected pad controller. */
    void setControllerPadLit (int pad, float velocity, bool lit);

    //==============================================================================
    void previewNoteOrPad (int track, int note, float velocity);
    void previewNoteOff (int track, int note);
    void playNoteForDuration (int track, int note, float velocity, float seconds);

    //==============================================================================
    // MIDI input and the main device's input levels (message thread unless noted)
    int getInputLoudestChannel() const noexcept;

    void setMidiInputDevice (const juce::String& identifier);
    juce::String getMidiInputDevice() const;
    /** The MIDI inputs the system offers, for a device chooser. */
    juce::Array<juce::MidiDeviceInfo> getAvailableMidiInputs() const;
    void refreshMidiInputDevices();
    /** The mapping behind the MIDI input callback, by port name and identifier; MIDI input
        thread (tests call it directly). */
    void handleMidiFromPort (const juce::String& portName, const juce::String& portIdentifier,
                             const juce::MidiMessage& message);
    void syncPadControllerLeds (int selectedPad, bool record, int highlightedPad, bool refreshAll, bool overdub,
                                int markedCount);
    PadControllerOutput& getPadControllerOutput() noexcept { return padControllerOutput; }
    void setControllerNoteMode (bool on) noexcept { controllerNoteMode.store (on); }
    void setPadSelectMode (bool on) noexcept { padSelectMode.store (on); }
    void setTimingCorrectOn (bool on) noexcept
    {
        timingCorrectOn.store (on);
        pads.getNoteRepeat().setTimingCorrect (on);
    }
    bool isShiftHeld() const noexcept { return shiftHeld.load(); }
    bool isPadMuteMode() const noexcept { return padMuteMode.load(); }
    void setPadMuteMode (bool on) noexcept { padMuteMode.store (on); }
    int getNoteRepeatRateIndex() const noexcept { return noteRepeatRateIndex.load(); }
    // end of audio and MIDI input

    //==============================================================================
    // Transport, live render, instrument assignment, default SoundFont, offline renders
    void play();
    void pause();
    void stop();
    void setPosition (double seconds, bool resetVoices);
    double getCurrentPosition() const;
    double getTotalLength() const;
    void setBpm (double newBpm);
    void setPlaybackTempo (double targetTempo);
    void setLoopEnabled (bool on);
    void setMidiRecordMode (bool on);
    void setMidiSequenceMode (bool on);
    bool isMidiSequenceMode() const noexcept { return midiSequenceMode.load(); }
    bool usesAudioFileSource() const noexcept;
    bool hasPlayableContent() const;
    bool loadAudioFile (const juce::File& file);
    void unloadAudioFile();
    bool isAudioFileLoaded() const noexcept { return audioFile.isLoaded(); }
    /** The rendered audio file's length in seconds, 0 when none is loaded. */
    double getLoadedAudioLength() const { return audioFile.getLength(); }
    juce::String getLoadedAudioFilePath() const { return audioFile.getPath(); }
    void setMidiFile (const juce::MidiFile& file);
    /** Stops and unloads the audio file as setMidiFile does, and gives a ticket for the sequence
        now prepared off the message thread; any later load of the engine's MIDI, or a later
        ticket, outdates it. */
    juce::uint64 beginPreparedSequence();
    /** Plays the prepared sequence from where the transport stands, handed over as a live update
        is (constant time, an audio file loaded meanwhile kept); false, dropping it, when a newer
        load came after its ticket. */
    bool setPreparedSequence (juce::uint64 ticket, std::unique_ptr<PlaySequence> sequence);
    void updateMidiFileLive (const juce::MidiFile& file);
    /** The same with a sequence already prepared; the message thread never waits for a block. */
    void updateSequenceLive (std::unique_ptr<PlaySequence> sequence);
    /** How many live MIDI updates the engine has taken, so a caller can see one edit cost one. */
    int getLiveMidiUpdateCount() const noexcept { return liveMidiUpdates.load (std::memory_order_relaxed); }
    /** The file is read first; one that does not load changes nothing. */
    bool loadMidiFile (const juce::File& file);
    /** The same for a file already read, perhaps on another thread. */
    bool loadMidiFile (const juce::MidiFile& midi);
    /** The same for a file's sequence prepared on another thread. */
    bool loadMidiFile (std::unique_ptr<PlaySequence> fileSequence);
    void clearMidiSequence();
    void resetSession();
    bool startRecording (const juce::String& takesFolder);
    bool isRecordingAudio() const noexcept { return audioRecording.load(); }
    std::vector<RecordedTake> stopRecording (bool addTakesAsClips);
    juce::String getTransportStatusText() const;
    /** One line for the status bar: transport, test tone, audio file, MIDI events, level, position. */
    juce::String getStatusSummary() const { return getTransportStatusText(); }
    bool isMidiSequenceLoaded() const noexcept { return midiPlayer.isLoaded(); }
    bool isVst3ScanRunning() const noexcept { return vst3ScanRunning.load() || pluginHost.isScanning(); }

    /** Set by whoever scans for VST3 plug-ins while the scan runs. */
    std::atomic<bool> vst3ScanRunning { false };
    bool setTestTone (bool on);
    bool isTestToneOn() const noexcept { return testToneOn.load(); }
    void allNotesOffAllSlots (bool allowTailOff);
    double getPlayheadLatency() const noexcept;
    /** The position shown to the user, trailing the rendered one by the output latency. */
    double getPlayheadBeats() const;
    /** Input plus output latency: the round-trip correction of recordings. */
    double getTotalLatencyMs() const noexcept;
    juce::StringArray getInputChannelNames() const;

    /** The device callback's mix and the master and send meters. */
    LiveRender& getLiveRender() noexcept { return liveRenderer; }
    const LiveRender& getLiveRender() const noexcept { return liveRenderer; }

    /** A file load that cancel stops gives up within a piece of its file. */
    bool assignInstrument (int trackIndex, const juce::String& instrumentId, const juce::String& roleHint,
                           const juce::String& genre, const std::atomic<bool>* cancel = nullptr);
    bool assignSoundFontProgram (int trackIndex, int program, int bank);
    /** A SoundFont file as the slot's instrument, with no fallback: the General MIDI font is shared
        and plays the channel's program (a kit on the drum channel), another font its first preset.
        A chooser's pick and a project's load both come here, so both play the same. */
    bool loadSoundFontFileIntoSlot (int trackIndex, const juce::String& path, const juce::String& id,
                                    const std::atomic<bool>* cancel = nullptr);
    /** A SoundFont file read (off the message thread) into a copy in no slot, so that a pick proves
        its file before its track names it; null, with why, when it does not read. The General MIDI
        font's copy shares the loaded font. */
    std::unique_ptr<SoundFontPlayer> readSoundFontCopy (const juce::String& path, juce::String& error,
                                                        const std::atomic<bool>* cancel = nullptr);
    /** A copy readSoundFontCopy made into the track's slot, playing as loadSoundFontFileIntoSlot
        would play its file. */
    bool installTrackSoundFont (int trackIndex, std::unique_ptr<SoundFontPlayer> copy, const juce::String& path,
                                const juce::String& id);
    void applyGmProgramsToTracks (bool waitForLoader, bool onlyDefaultSineSlots);
    bool ensureDefaultSoundFont();
    juce::String getTrackInstrumentId (int trackIndex) const;
    bool setTrackPluginState (int trackIndex, const juce::String& base64State);
    juce::String getTrackPluginState (int trackIndex);
    /** The track's hosted plug-in, null for a missing slot or one without a plug-in. */
    IHostedInstrument* getTrackHostedInstrument (int trackIndex) const;
    /** Loads a sample file across the track's keyboard, then renames the track when a name is
        given, even when the file did not load. */
    void loadTrackSample (int trackIndex, const juce::String& path, const juce::String& name);
    bool isTrackBuiltInSynth (int trackIndex) const;
    void clearTrackPlugin (int trackIndex);
    void startDefaultSoundFontLoad();
    void waitForSoundFontLoader();
    bool isDefaultSoundFontLoaded() const noexcept { return defaultSoundFont.isLoaded(); }
    /** Replaces how the default SoundFont file is read (before the load starts); tests slow it down. */
    void setDefaultSoundFontReader (DefaultSoundFont::FontReader reader)
    {
        defaultSoundFont.setFontReader (std::move (reader));
    }

    /** The bounce and the stems' beds; while one runs, transport calls and loaders return at once. */
    OfflineRender& getOfflineRender() noexcept { return offlineRenderer; }
    const OfflineRender& getOfflineRender() const noexcept { return offlineRenderer; }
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
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void timerCallback() override;

    bool isDefaultSoundFontPath (const juce::String& path) const;
    /** The shared General MIDI font's program for the track's channel (its kit on the drum channel). */
    bool playDefaultFontProgram (TrackInstrumentSlot& slot, int trackIndex, const juce::String& id);

    // MidiPlayerListener: audio thread or seeking thread, player lock held.
    void noteOn (int track, int note, float velocity) override;
    void noteOff (int track, int note) override;
    void programChange (int track, int program, int bank) override;
    void noteOnAt (int track, int note, float velocity, int sampleOffset) override;
    void noteOffAt (int track, int note, int sampleOffset) override;
    void pitchWheel (int track, int value, int sampleOffset) override;
    void controller (int track, int number, int value, int sampleOffset) override;
    void channelPressure (int track, float pressure, int sampleOffset) override;

    void deliverToListeners (const Notification& notification);
    void readDeviceFigures();
    void closeDeviceWithin (int milliseconds);
    void callVisualizationListeners (const juce::AudioBuffer<float>& output, int startSample, int numSamples,
                                     const juce::AudioBuffer<float>* input);
    bool replaceChain (std::shared_ptr<TrackFxChain> current, const juce::var& units,
                       const std::function<std::shared_ptr<TrackFxChain> (std::shared_ptr<TrackFxChain>)>& exchange);
    bool playsPads (int track, int note, bool perNoteTest);
    void lightControllerPad (int pad, float velocity, bool lit);
    void scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised);

    //==============================================================================
    DeviceTypeSource deviceTypeSource;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    juce::AudioFormatManager formatManager;
    AudioTrackEngine audioTrackEngine;
    AudioInputs audioInputs { *this };
    std::atomic<bool> audioRecording { false };
    std::atomic<int> deviceInputLatency { 0 }, deviceOutputLatency { 0 };
    std::atomic<bool> playbackFinishedPending { false };
    std::atomic<float> inputPeak { 0.0f }, inputRms { 0.0f };
    std::atomic<int> inputLoudestChannel { -1 };
    std::atomic<bool> initialised { false }, outputDeviceMissing { false };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<juce::int64> renderedBlocks { 0 };
    MidiSequencePlayer midiPlayer;
    std::atomic<bool> autoStopPending { false };
    std::atomic<float> masterGain { 1.0f };
    std::atomic<bool> masterMuted { false };

    std::array<juce::SpinLock, 4> busChainLocks;
    std::array<std::shared_ptr<TrackFxChain>, 4> busChains;
    juce::SpinLock retiredChainsLock;
    std::vector<std::shared_ptr<TrackFxChain>> retiredChains;
    double chainSampleRate = 44100.0;
    int chainBlockSize = 512;
    Audio::ReverbProcessor sendReverb;
    Audio::DelayProcessor sendDelay;
    std::atomic<float> sendAReturnGain { 1.0f }, sendBReturnGain { 1.0f };
    std::atomic<bool> sendAReturnMuted { false }, sendBReturnMuted { false };
    float sendReverbRoomSize = defaultSendReverbRoomSize, sendReverbDamping = defaultSendReverbDamping;
    float sendDelayTimeMs = 250.0f, sendDelayFeedback = 0.38f;
    std::atomic<bool> shuttingDown { false };
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    Audio::MixerGraph mixerGraph;
    DynamicEq playbackEq;
    std::atomic<float> vocalLevel { 0.0f };
    mutable ExpansionInstrumentIndex expansionIndex; // its lock is taken by const lookups
    InstrumentCatalog instrumentCatalog;
    double instrumentCatalogCreated = 0.0;
    PluginHostManager pluginHost;
    mutable juce::SpinLock hostedInstrumentErrorLock;
    juce::String lastHostedInstrumentError;
    Pads pads { trackSlots, formatManager, expansionIndex, padControllerOutput,
                [this] (int milliseconds, std::function<void()> work)
                { scheduleAfterDelay (milliseconds, std::move (work), false); } };

    TrackSlots trackSlots { formatManager, pads.getSamplers(), sampleRate, blockSize };
    std::atomic<int> liveMidiUpdates { 0 };

    Audition audition { trackSlots, pads.getSamplers(), sampleRate };

    std::array<std::atomic<VisualizationListener*>, 8> visualizationListeners {};
    std::atomic<int> visualizationCallsInProgress { 0 };
    juce::ListenerList<Listener> listeners;

    //==============================================================================
    // Audio and MIDI input
    // AudioInputs::Device (core/AudioEngineDevice.cpp)
    juce::AudioDeviceManager* getInputDeviceManager() noexcept override;
    double getInputDeviceRate() const noexcept override;
    void readInputDeviceFigures() override;
    void setDeviceLatencies (int inputSamples, int outputSamples) noexcept override;
    void setDeviceInputLatency (int samples) noexcept override;
    void inputDeviceChanged() override;

    void handleKeyboardMidi (const juce::MidiMessage& message);
    void handleControllerMidi (const juce::MidiMessage& message);
    void handleControllerPad (const juce::MidiMessage& message);
    void handleControllerButton (const juce::MidiMessage& message);
    void postTransportCommand (int command);

    mutable juce::CriticalSection stringsLock;
    juce::String selectedMidiInput; // stringsLock; empty = all devices, "none" = no device
    PadControllerOutput padControllerOutput;
    std::atomic<bool> controllerNoteMode { false }, shiftHeld { false }, padMuteMode { false }, padSelectMode { false };
    std::atomic<bool> knobTouched { false }, knobTouchSeen { false }, timingCorrectOn { false };
    std::atomic<int> noteRepeatRateIndex { 0 };
    // end of audio and MIDI input

    //==============================================================================
    // Transport, live render, instrument assignment, default SoundFont, offline renders
    void setTransportState (TransportState newState);
    void ensureRecordingSequence();
    void startPlayer();
    void requestSlotRampResets();
    void clearSlotMeters();
    /** Audio thread: the slot side of the block's repeat events, over the published slots. */
    void dispatchNoteRepeatEvents (const NoteRepeatEvent* events, int count);
    std::unique_ptr<IHostedInstrument> createHostedInstrument (const juce::String& pluginId);
    void updatePlayheadLatency (int samplesPerBlockExpected, double newSampleRate) noexcept;
    MixRender::SendShape getSendShape() const noexcept;

    Transport transport;
    std::atomic<bool> testToneOn { false };
    AudioFileSource audioFile;
    std::atomic<bool> midiSequenceMode { false };
    OfflineRender offlineRenderer { *this };
    friend class OfflineRender; // drives the slots, player and audio tracks while the live output waits
    std::atomic<double> playheadLatency { 0.0 };
    double playheadLatencyOverride = -1.0;
    DefaultSoundFont defaultSoundFont;
    LiveRender liveRenderer { *this };
    friend class LiveRender; // mixes the slots, pads, player and audio tracks each block
    // end of transport and renders

    // Last, so the calls still pending are cancelled before anything they would touch goes.
    util::DelayedCalls delayedCalls;

    friend struct AudioEngineLockHolder; // tests hold the slot list's lock from another thread
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace hxv
