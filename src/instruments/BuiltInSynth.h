#pragma once

#include "instruments/BuiltInSynthMasterChain.h"
#include "instruments/BuiltInSynthParams.h"
#include "instruments/BuiltInSynthVoice.h"
#include "instruments/SynthChunkConstantsMemo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hxv
{
/**
    The application's own polyphonic synthesiser: 24 presets over five voice models, per-track deep
    parameters, macros and drum-voice settings, and a master chain.

    Threads: the parameter, macro, preset and JSON operations run on the message thread and reach
    the audio thread through atomics and a generation counter. Notes and controllers reach it only
    through a 512-entry command ring, which render drains; the producers of that ring must take
    turns (a track slot pushes only under its slot lock). render never allocates, locks or waits.
*/
class BuiltInSynth
{
public:
    static constexpr int scopeSize = 512;
    static constexpr int commandRingSize = 512;
    static constexpr int numVoices = 12;
    static constexpr int pitchedVoices = 8;

    enum CommandKind : juce::uint8
    {
        noteOnCommand = 0,
        noteOffCommand,
        allNotesOffCommand,
        allSoundOffCommand,
        pitchWheelCommand,
        bendRangeCommand,
        controllerCommand,
        resetCommand,
        releaseNowCommand,
        pressureCommand
    };

    BuiltInSynth();
    ~BuiltInSynth();

    // Preparation and render (audio thread, or the owner before playback)
    void prepareToPlay (double sampleRate, int blockSize);
    /** Adds the synthesiser's output into the buffer. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // Command pushes (see the class note on producers)
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void releaseNoteNow (int note);
    void allNotesOff();
    void allSoundOff();
    void resetControllers();
    void setPitchWheel (int raw);
    void setPitchBendRange (float semitones);
    void setChannelPressure (float pressure);
    void sendController (int number, int value);
    void pushCommand (juce::uint8 kind, int argument, float value) noexcept;

    // Parameters, presets and macros (message thread)
    void setParamOverride (int index, float value) noexcept;
    std::pair<bool, float> getParamOverride (int index) const noexcept;
    void clearParamOverrides() noexcept;
    float getParamValue (int index) const noexcept;
    juce::uint64 getOverrideMask() const noexcept { return overrideMask.load(); }
    juce::uint32 getParamVersion() const noexcept { return paramGeneration.load(); }

    /** Clears the overrides and drum settings, then applies the text; false when it is empty or no JSON object. */
    bool applyDeepParamsJson (const juce::String& text);
    juce::String getDeepParamsJson() const;

    DrumVoiceSettings getDrumVoiceSettings (int index) const noexcept;
    void setDrumVoiceSettings (int index, const DrumVoiceSettings& settings) noexcept;
    void resetDrumVoiceSettings() noexcept;

    void setMacros (const float values[8]) noexcept;
    bool setMacro (int index, float value) noexcept;
    std::array<float, 8> getMacros() const noexcept;
    void resetMacrosToPresetDefaults() noexcept;

    /** False for an unknown id; the audio thread loads the record at its next block. */
    bool loadPreset (const juce::String& id, bool keepOverrides);
    BuiltInSynthPresetInfo getCurrentPresetInfo() const;

    // Monitoring (any thread)
    /** The newest min (count, 512) output samples, oldest first; the rest of out is zeroed. */
    void getScopeSamples (float* out, int count) const noexcept;
    int getActiveVoiceCount() const noexcept { return activeVoiceCount.load (std::memory_order_relaxed); }
    int getDroppedCommandCount() const noexcept { return droppedCommands.load (std::memory_order_relaxed); }

    /** Glide time in seconds for a CC5 value (-1 unset), the effective and default glide macro,
        the preset's glideMs and the portamento switch. */
    static double glideTimeFor (int cc5, float glideMacro, float glideDefault, float glideMs, bool portamentoOn) noexcept;

private:
    struct Command
    {
        juce::uint32 kind = 0; // low byte only
        juce::int32 argument = 0;
        float value = 0.0f;
    };

    struct StackEntry
    {
        int note = 0;
        float velocity = 0.0f;
        bool pedalHeld = false;
    };

    struct AtomicDrumVoice
    {
        std::atomic<int> model { -1 };
        std::atomic<float> tuneSemi { 0.0f }, decayScale { 1.0f }, snapAmt { -1.0f }, toneOffset { 0.0f },
            levelDb { 0.0f }, pan { 2.0f };
    };

    // Audio side (BuiltInSynthEngine.cpp, BuiltInSynthNotes.cpp)
    void syncPreset (bool forceRefresh);
    void loadPresetRow (int row);
    void refreshOverrides (bool forced);
    void drainCommands();
    void handleCommand (const Command& command);
    void handleNoteOn (int note, float velocity);
    void handleNoteOff (int note);
    void handleController (int number, float value);
    void handleAllNotesOff();
    void handleAllSoundOff();
    void handleReset();
    void handleSustainLift();
    void startVoice (SynthVoice& voice, int note, float velocity, double startPitch);
    void releaseAtNoteOff (SynthVoice& voice);
    void startDrum (int note, float velocity);
    void renderChunk (float* outLeft, float* outRight, int n);
    SynthChunkContext makeContext() noexcept;
    double glideTimeSeconds() const noexcept;
    bool shouldGlide (bool legato) const noexcept;
    float glideFactorFor (double seconds) const noexcept;
    void setPanGains (SynthVoice& voice, int index) const noexcept;
    void recountVoices() noexcept;
    void emptyMonoStack() noexcept { stackCount = 0; }
    void removeFromStack (int note) noexcept;
    int followNewestHeldNote() noexcept;
    void resetMirror() noexcept;
    DrumVoiceSettings readDrumVoice (int index) const noexcept;
    int voiceLimit() const noexcept;
    void writeScope (const float* left, const float* right, int n) noexcept;

    // Override store, macros and drum settings: written by the message thread.
    std::array<std::atomic<float>, builtInSynthParamCount> overrideValues;
    std::atomic<juce::uint64> overrideMask { 0 };
    std::atomic<juce::uint32> paramGeneration { 0 };
    std::atomic<int> currentPreset { 0 };
    std::array<std::atomic<float>, 8> macros;
    std::array<AtomicDrumVoice, builtInSynthDrumVoiceCount> drumVoices;
    std::atomic<int> drumMask { 0 };

    // Command ring: each producer writes its entry, then publishes the write index with release.
    std::array<Command, commandRingSize> ring {};
    std::atomic<juce::uint32> ringWrite { 0 }, ringRead { 0 };
    std::atomic<int> droppedCommands { 0 };

    // Message-side mirror of the controllers last sent.
    int mirrorPitchWheel = 8192, mirrorModulation = 0, mirrorExpression = 127, mirrorPortamentoTime = -1,
        mirrorBrightness = 64;
    float mirrorBendRange = 2.0f, mirrorPressure = 0.0f;
    bool mirrorSustain = false, mirrorPortamento = false;

    // Audio side: everything below is touched only by the audio thread once playback runs.
    double sampleRate = 44100.0;
    int blockSize = 64;
    int stringSize = 4096;
    float smoothing = 0.0f;
    int loadedPreset = -1;
    BuiltInSynthPresetRecord base, active;
    juce::uint32 activeGeneration = 0; // moves on whenever active is written
    juce::dsp::LadderFilterMode ladderMode = juce::dsp::LadderFilterMode::LPF24;
    juce::uint64 maskSeen = 0;
    juce::uint32 generationSeen = 0;
    std::array<float, 8> effectiveMacros {};

    float bend = 0.0f, smoothedBend = 0.0f, bendRange = 2.0f;
    float modulation = 0.0f, smoothedModulation = 0.0f;
    float volume = 1.0f, expression = 1.0f;
    float brightness = 64.0f, smoothedBrightness = 64.0f;
    float pressure = 0.0f, smoothedPressure = 0.0f;
    bool sustain = false, portamento = false;
    int portamentoTime = -1;
    double tremoloPhase = 0;
    synthdsp::XorShift noise;

    std::array<SynthVoice, numVoices> voices;
    std::array<StackEntry, 16> monoStack {};
    int stackCount = 0;
    int lastNote = -1;
    juce::uint64 noteSerial = 0;

    SynthChunkConstantsMemo chunkConstantsMemo;
    int smoothingCount = 0; // the chunk length smoothingStep was last worked out for (none yet: 0)
    float smoothingStep = 0.0f, smoothingStepFrom = 0.0f;
    float keptOctaveDecaySeconds = -1.0f, keptOctaveDecay = 0.0f; // none kept yet: no time is negative
    double keptOctaveDecayRate = 0.0;

    BuiltInSynthMasterChain master;
    std::array<float, BuiltInSynthMasterChain::chunkSize> chunkLeft {}, chunkRight {};

    std::array<std::atomic<float>, scopeSize> scope;
    std::atomic<int> scopeWrite { 0 };
    std::atomic<int> activeVoiceCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInSynth)
};
} // namespace hxv
