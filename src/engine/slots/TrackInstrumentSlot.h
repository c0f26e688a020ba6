#pragma once

#include "engine/core/EventRing.h"
#include "engine/slots/DefaultVoiceParams.h"
#include "instruments/BuiltInSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

namespace hxv
{
class SoundFontPlayer;
class SfzInstrument;
class ZonedSamplerInstrument;
class IHostedInstrument;
class MpcPadSampler;
class ExpansionInstrumentIndex;
class TrackFxChain;
struct InstrumentPresetRecord;
struct NoteRepeatEvent;

enum class InstrumentKind
{
    synthVoices = 1,
    zonedPreset = 2,
    soundFont = 3,
    sfz = 4,
    padSampler = 5,
    builtInSynth = 6,
    hostedPlugin = 7
};

/** A controller, pitch-wheel or pressure event waiting for the next render. */
struct ControlEvent
{
    juce::uint8 type = 0; // 0 pitch wheel, 1 controller, 2 channel pressure
    int data1 = 0;
    int data2 = 0;
    int sampleOffset = 0;
};

/** A note waiting for the slot's next render, as its poster gave it. */
struct SlotNoteEvent
{
    juce::uint8 action = 0; // 0 note-on, 1 note-off, 2 release at once, 3 program change, 4 all notes off
    juce::uint8 note = 0;   // the program of a program change
    juce::uint8 velocity = 0; // 1 for an all-notes-off that lets the notes tail off
    int sampleOffset = 0;
    int bank = 0;
};

/** What the slot derives from controllers itself: the pitch-bend range of RPN 0. Written from any
    intake thread without a lock, read by the render once per block. */
struct ControllerState
{
    std::atomic<int> rpnMsb { 127 };
    std::atomic<int> rpnLsb { 127 };
    std::atomic<int> pitchBendRangeCoarse { 2 };
    std::atomic<float> pitchBendRange { 2.0f };

    void restoreDefaults() noexcept;
};

/** (left, right) gains of a constant-power pan with a dead zone of 0.001 around the centre. */
std::pair<float, float> constantPowerPan (float volume, float pan) noexcept;

using GainRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

void applyStereoGainRamps (GainRamp& left, GainRamp& right, GainRamp& mute, juce::AudioBuffer<float>& buffer,
                           int numSamples) noexcept;
void addWithGainRamp (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples,
                      GainRamp& ramp) noexcept;
/** Scales a buffer in place along the ramp, as addWithGainRamp does while it adds. */
void applyGainRamp (GainRamp& ramp, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

/** True for "C3"-style tokens in a sample's file name; the root note from the last token that is
    one, 60 when none is. */
int rootNoteFromFileName (const juce::String& name);

/**
    The sound source of one MIDI track: one active instrument of seven kinds plus the track's mix
    settings, sends, meters and effect chain.

    Threads: loaders, naming and preparation run on the message thread; the render runs on the audio
    thread (or an offline render's) and takes slotLock: offline with a blocking enter, live with a
    bounded retry that leaves the block silent when another holder keeps it longer. Every other
    holder keeps it only to swap in what it prepared outside, but a plug-in's state call can take
    long. Notes and controllers arrive from the message, MIDI-input and audio threads through
    lock-free rings that whoever holds slotLock drains (the render, at the start of its block), so
    posting one never waits.
*/
class TrackInstrumentSlot
{
public:
    static constexpr int controlRingSize = 256;
    static constexpr int noteRingSize = 512;
    static constexpr int maxCollectedNoteOns = 64;
    static constexpr int pendingMidiReserve = noteRingSize * 9; // a full note ring of 3-byte messages
    static constexpr int renderMidiReserve = 8192; // hostedMidi and the clamped block copy

    TrackInstrumentSlot (int trackIndex, const juce::String& name, juce::AudioFormatManager& formatManager);
    ~TrackInstrumentSlot();

    // Identity and preparation (message thread)
    void prepareToPlay (double sampleRate, int blockSize);
    void setTrackName (const juce::String& name);
    juce::String getTrackName() const;
    int getTrackIndex() const noexcept { return trackIndex; }
    juce::String getInstrumentId() const;
    juce::String getDisplayName() const;
    InstrumentKind getInstrumentKind() const;
    /** Lock-free: the note paths ask it. */
    bool isPadMode() const noexcept;
    bool isVocal() const noexcept { return vocal.load(); }
    bool isSampleLoaded() const;
    bool usesGmProgramSubstitution() const;
    void refreshBusIndex();
    int getBusIndex() const noexcept { return busIndex.load(); }
    void bindPadSampler (MpcPadSampler* sampler) noexcept { padSampler = sampler; }
    /** A count of soloed slots the slot keeps up to date from now on (before the slot is shared). */
    void bindSoloCount (std::atomic<int>* count) noexcept;

    /** The selected preset of the slot's own SoundFont player, -1 when it has none loaded. */
    int getSoundFontPreset() const;
    /** Selects a preset of a SoundFont slot as a program change would; other slots ignore it. */
    void setSoundFontPreset (int preset);

    // Hosted plug-in
    /** True while the following blocks are rendered offline: the plug-in is told, and the render
        waits for slotLock instead of leaving a block silent. */
    void setHostedNonRealtime (bool isNonRealtime);
    bool setHostedInstrumentState (const juce::String& base64);
    juce::String getHostedInstrumentState();
    /** The installed plug-in, null when there is none; it lives until the next loader replaces it. */
    IHostedInstrument* getHostedInstrument() const;

    // Mix and default-voice settings (any thread)
    void setVolume (float value) noexcept;
    void setPan (float value) noexcept;
    void setMute (bool shouldMute) noexcept { muted = shouldMute; }
    void setSolo (bool shouldSolo) noexcept;
    float getVolume() const noexcept { return volume.load(); }
    float getPan() const noexcept { return pan.load(); }
    bool isMuted() const noexcept { return muted.load(); }
    bool isSoloed() const noexcept { return soloed.load(); }
    void setSendALevel (float level) noexcept;
    void setSendBLevel (float level) noexcept;
    float getSendALevel() const noexcept { return sendALevel; }
    float getSendBLevel() const noexcept { return sendBLevel; }
    float getDefaultVoiceParameter (int index) const noexcept;
    void setDefaultVoiceParameter (int index, float value) noexcept;
    int getDefaultWaveform() const noexcept;
    void setDefaultWaveform (int waveform) noexcept { defaultVoice.waveform = waveform; }

    // Effect chain holder (any thread)
    std::shared_ptr<TrackFxChain> getFxChain() const;
    /** Hands back the previous chain so the caller can release it off the audio thread. */
    std::shared_ptr<TrackFxChain> exchangeFxChain (std::shared_ptr<TrackFxChain> newChain);

    // Render (audio thread or an offline render's thread)
    void renderBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                      const NoteRepeatEvent* events, int numEvents, juce::AudioBuffer<float>* sendA,
                      juce::AudioBuffer<float>* sendB, bool forceSilent);
    void silence();
    bool isSilent() const noexcept;
    void measureLevels (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void addSends (const juce::AudioBuffer<float>& block, int numSamples, juce::AudioBuffer<float>* sendA,
                   juce::AudioBuffer<float>* sendB) noexcept;
    bool isSendAActive() const noexcept;
    void requestRampReset() noexcept { rampResetRequested = true; }
    void clearMeters() noexcept;
    /** Off for an offline bounce, whose levels nobody watches: the render then skips measuring them
        (the samples do not depend on it) and the meters read 0 until it is on again. */
    void setMetering (bool on) noexcept;

    float getMeanRms() const noexcept { return meanRms; }
    float getPeak() const noexcept { return peak; }
    float getRmsLeft() const noexcept { return rmsLeft; }
    float getRmsRight() const noexcept { return rmsRight; }
    float getPeakLeft() const noexcept { return peakLeft; }
    float getPeakRight() const noexcept { return peakRight; }

    // Note and controller intake (any thread; never waits)
    void noteOn (int note, float velocity, int sampleOffset);
    void noteOff (int note, int sampleOffset);
    void releaseNoteNow (int note, int sampleOffset);
    /** Never waits: taken at once when slotLock is free, otherwise in order with the notes by the
        next render. The new preset's name shows from the next getDisplayName. */
    void programChange (int program, int bank);
    void controllerChange (int controller, int value, int sampleOffset);
    void pitchWheel (int value, int sampleOffset);
    void channelPressure (float pressure, int sampleOffset);
    void pushControlEvent (juce::uint8 type, int data1, int data2, int sampleOffset);
    void resetMidiState();
    bool hasPendingControlEvents() const noexcept;
    /** Render thread only. */
    int drainControlEvents (ControlEvent* destination);
    /** Never waits: done at once when slotLock is free, otherwise by the next render, which drops
        the notes posted before it. */
    void allNotesOff (bool allowTailOff);
    float getPitchBendRange() const noexcept { return controllerState.pitchBendRange.load(); }
    /** A copy of the note messages waiting for the next render (tests and diagnostics). */
    juce::MidiBuffer getPendingMidi();
    /** Notes lost because the note queue or the render's note buffer was full. */
    juce::uint64 getDroppedNoteCount() const noexcept;

    // Instrument loaders (message thread); false leaves the slot as it was
    bool loadSampleFile (const juce::String& path, juce::AudioFormatManager& formats,
                         const juce::String& instrumentId);
    void useDefaultSine();
    /** The sine as a stand-in until the General MIDI font has loaded: unlike a chosen sine, the
        font's programs replace it once they can. */
    void usePlaceholderSine();
    void resetToDefaults();
    void setPadMode (bool on);
    bool loadZonedPreset (const InstrumentPresetRecord& record, juce::AudioFormatManager& formats,
                          const juce::String& instrumentId);
    bool loadExpansionPreset (const juce::String& presetId, ExpansionInstrumentIndex& index,
                              juce::AudioFormatManager& formats);
    /** With onlyOverStandIn, the program goes in only while the slot still plays a stand-in (see
        isStandInVoice) when it is swapped in: an instrument loaded meanwhile stays. */
    bool loadGmProgram (SoundFontPlayer& shared, int bank, int program, bool onlyOverStandIn = false);
    /** True while the slot plays the sine that stands in for the General MIDI font: not a sine its
        track chose, a sample or any other instrument. */
    bool isStandInVoice() const;
    /** Called in loadGmProgram once its player is built, before it takes the slot: a test loads
        another instrument there, as a file load ending at that moment does. None by default. */
    using GmProgramHook = void (*) (TrackInstrumentSlot&);
    static void setGmProgramHookForTests (GmProgramHook hook);
    /** A program of a font another player already holds, named by the id of that font's file. */
    bool loadSharedSoundFont (SoundFontPlayer& shared, int bank, int program, const juce::String& instrumentId);
    /** A load whose cancel flag turns true gives up within a piece of its file. */
    bool loadSoundFontFile (const juce::String& path, const juce::String& instrumentId,
                            const std::atomic<bool>* cancel = nullptr);
    /** A SoundFont file read into a player of no slot (any thread): null, with why, when it does
        not read, so that a file is proven before it replaces what a slot plays. */
    static std::unique_ptr<SoundFontPlayer> readSoundFontFile (const juce::String& path, double rate, int block,
                                                               juce::String& error,
                                                               const std::atomic<bool>* cancel = nullptr);
    /** Swaps a player readSoundFontFile made in, on its first preset, as loadSoundFontFile does. */
    bool installSoundFontPlayer (std::unique_ptr<SoundFontPlayer> player, const juce::String& path,
                                 const juce::String& instrumentId);
    bool loadSfzFile (const juce::String& path, const juce::String& instrumentId, const std::atomic<bool>* cancel = nullptr);
    /** Installs an instrument loaded elsewhere (off the message thread); false unless it is loaded
        and holds a region. */
    bool installSfzInstrument (std::unique_ptr<SfzInstrument> instrument, const juce::String& path,
                               const juce::String& instrumentId);
    bool loadBuiltInSynthPreset (const juce::String& presetId);
    bool setHostedInstrument (std::unique_ptr<IHostedInstrument> instrument, const juce::String& instrumentId,
                              const juce::String& stateBase64);
    void removeHostedInstrument();
    /** Why the last loader returned false (empty after a success); the loaders report only a flag. */
    juce::String getLastLoadError() const;
    /** Why the instrument last asked of the engine did not load, though a fallback sound then did;
        empty when it loaded. Set by the thread that assigns, read after it is done. */
    const juce::String& getRequestedLoadError() const noexcept { return requestedLoadError; }
    void setRequestedLoadError (const juce::String& text) { requestedLoadError = text; }

    // Built-in synthesiser bridge (message thread)
    bool getSynthScopeSamples (float* destination, int count);
    bool setSynthDeepParamsJson (const juce::String& text);
    juce::String getSynthDeepParamsJson() const;
    DrumVoiceSettings getDrumVoiceSettings (int drumIndex) const;
    void setDrumVoiceSettings (int drumIndex, DrumVoiceSettings settings);
    float getSynthParameter (int index) const;
    void setSynthParameter (int index, float value);
    void resetMacrosToPreset();
    void setMacros (const float values[8]);
    bool setMacro (int index, float value);
    std::array<float, 8> getMacros() const noexcept;
    bool hasBuiltInSynth() const;

private:
    struct QuietOptions;
    void quiet (const QuietOptions& options, std::unique_ptr<IHostedInstrument>& retiredPlugin);
    // Callers hold slotLock and free what is retired after releasing it.
    void becomeDefaultSineLocked (bool restoreVoiceDefaults, const juce::String& id,
                                  juce::ReferenceCountedArray<juce::SynthesiserSound>& retiredSounds,
                                  std::unique_ptr<IHostedInstrument>& retiredPlugin,
                                  std::unique_ptr<SfzInstrument>& retiredSfz);
    void rebuildDefaultVoices (juce::ReferenceCountedArray<juce::SynthesiserSound>& retiredSounds);
    void setLoadError (const juce::String& text);
    enum class NoteAction
    {
        on,
        off,
        releaseNow
    };
    void postNote (NoteAction action, int note, float velocity, int sampleOffset) noexcept;
    void programChangeLocked (int program, int bank) noexcept;
    void allNotesOffLocked (bool allowTailOff) noexcept;
    /** Under slotLock: moves the posted notes into pendingMidi as the instrument takes them, or
        drops them; posted program changes are taken either way. Allocates nothing. */
    void takePostedNotesLocked (bool keep) noexcept;
    void renderInstrument (juce::AudioBuffer<float>& view, int numSamples, const ControlEvent* controls,
                           int numControls);
    void renderPadSampler (juce::AudioBuffer<float>& view, int numSamples, const NoteRepeatEvent* events,
                           int numEvents, InstrumentKind kind);
    void refreshBusIndexLocked();
    void setIdentityLocked (InstrumentKind kind, const juce::String& id, const juce::String& name);
    bool isStandInVoiceLocked() const;

    const int trackIndex;
    mutable juce::SpinLock nameLock;
    juce::String trackName;
    juce::AudioFormatManager* formatManager;
    InstrumentKind instrumentKind = InstrumentKind::synthVoices;
    std::atomic<bool> padMode { false }; // instrumentKind is padSampler; written under slotLock
    std::unique_ptr<ZonedSamplerInstrument> zonedSampler;
    juce::String instrumentId;
    mutable juce::String displayName;
    mutable std::atomic<bool> presetNamePending { false }; // a program change's name, read by getDisplayName
    std::unique_ptr<SoundFontPlayer> soundFont;
    std::unique_ptr<SfzInstrument> sfzInstrument;
    std::unique_ptr<BuiltInSynth> builtInSynth;
    std::atomic<bool> builtInSynthActive { false };
    std::array<std::atomic<float>, 8> macros;
    bool macrosEdited = false;
    mutable juce::SpinLock deepParamsLock;
    juce::String deepParamsJson;
    bool hasDeepParams = false;
    std::unique_ptr<IHostedInstrument> hostedInstrument;
    juce::MidiBuffer hostedMidi;
    MpcPadSampler* padSampler = nullptr;
    juce::Synthesiser synth;
    bool sampleLoaded = false;
    bool gmProgramSubstitution = false;
    bool drumKitInstrument = false; // under slotLock
    bool voicesCut = false;
    InstrumentKind renderedKind = InstrumentKind::synthVoices; // the render's, as of its last slotLock
    std::atomic<bool> renderWaitsForLock { false };
    double sampleRate = 44100.0;
    int blockSize = 512;
    DefaultVoiceParams defaultVoice;
    std::atomic<float> volume { 0.8f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> muted { false };
    std::atomic<bool> soloed { false };
    std::atomic<int>* soloCount = nullptr;
    std::atomic<bool> vocal { false };
    // Written by the mixer, read by the render and the meters: single relaxed stores.
    std::atomic<float> sendALevel { 0.0f }, sendBLevel { 0.0f };
    GainRamp muteRamp, leftRamp, rightRamp, sendARamp, sendBRamp;
    double rampSampleRate = 0.0;
    bool rampsReady = false;
    std::atomic<bool> rampResetRequested { true };
    std::atomic<float> meanRms { 0.0f }, peak { 0.0f }, rmsLeft { 0.0f }, rmsRight { 0.0f }, peakLeft { 0.0f },
        peakRight { 0.0f };
    std::atomic<bool> metering { true };

    // Posted by any thread; drained by the holder of slotLock.
    EventRing<ControlEvent, controlRingSize> controlRing;
    EventRing<SlotNoteEvent, noteRingSize> noteRing;
    std::atomic<juce::uint64> notesOverReserve { 0 };
    std::atomic<bool> allNotesOffPosted { false }, allNotesOffTailPosted { true }; // when the ring was full
    ControllerState controllerState;

    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer pendingMidi; // under slotLock; filled from noteRing within its reserve
    juce::MidiBuffer blockMidi; // pendingMidi with positions clamped into the block, plus controls
    mutable juce::CriticalSection slotLock;
    mutable juce::SpinLock fxChainLock;
    std::shared_ptr<TrackFxChain> fxChain;
    std::atomic<int> busIndex { 2 };
    juce::String lastLoadError; // message thread only
    juce::String requestedLoadError;

    friend struct TrackInstrumentSlotLockHolder; // tests hold slotLock from another thread
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackInstrumentSlot)
};
} // namespace hxv
