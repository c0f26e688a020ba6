#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hxv
{
struct DrumVoiceSettings
{
    int model = -1;
    float tuneSemi = 0.0f;
    float decayScale = 1.0f;
    float snapAmt = -1.0f;
    float toneOffset = 0.0f;
    float levelDb = 0.0f;
    float pan = 2.0f;

    bool isNeutral() const noexcept;

    /** The deep-parameter JSON entry: only the fields that differ from neutral. */
    juce::var toVar() const;
};

struct BuiltInSynthPresetInfo
{
    const char* id;
    const char* name;
    std::array<float, 8> macroDefaults;
};

constexpr int builtInSynthPresetCount = 24;
constexpr int builtInSynthParamCount = 53;
constexpr int builtInSynthDrumVoiceCount = 6;

/** The preset table row 0..23; rows outside it give row 0. */
const BuiltInSynthPresetInfo& getBuiltInSynthPreset (int index) noexcept;

/** "kick", "snare", "clap", "hat", "tom", "cym" for 0..5, empty otherwise. */
juce::String drumVoiceName (int index);
/** The SynthDeepParams key of parameter 0..52, empty otherwise. */
juce::String deepParamName (int index);
bool isBuiltInSynthPresetId (const juce::String& id);
int findBuiltInSynthPresetIndex (const juce::String& id);
juce::String suggestBuiltInPreset (const juce::String& roleOrName, const juce::String& genre);

/**
    The built-in synthesiser. This first form keeps the parameter store, macros, drum-voice settings,
    deep-parameter JSON, command ring and scope ring that a track slot drives; its voices do not
    sound yet, so renderBlock drains the commands and adds silence.

    Message-thread operations write atomic words and queue commands into a lock-free ring; the audio
    thread drains the ring in renderBlock.
*/
class BuiltInSynth
{
public:
    static constexpr int scopeSize = 512;
    static constexpr int commandRingSize = 512;

    BuiltInSynth();
    ~BuiltInSynth();

    void prepareToPlay (double sampleRate, int blockSize);
    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    void noteOn (int note, float velocity);
    void noteOff (int note);
    void allNotesOff();
    void allSoundOff();
    void pitchWheel (int value);
    void setPitchBendRange (float semitones);
    void controllerChange (int number, int value);
    void resetControllers();
    void releaseNoteNow (int note);
    void channelPressure (float pressure);

    float getParamValue (int index) const noexcept;
    static float clampParamValue (int index, float value) noexcept;
    void setParamOverride (int index, float value) noexcept;
    void clearParamOverrides() noexcept;
    juce::uint64 getOverrideMask() const noexcept { return overrideMask.load(); }
    juce::uint32 getParamVersion() const noexcept { return paramVersion.load(); }

    void setMacros (const float values[8]) noexcept;
    bool setMacro (int index, float value) noexcept;
    std::array<float, 8> getMacros() const noexcept;

    DrumVoiceSettings getDrumVoiceSettings (int drum) const noexcept;
    void setDrumVoiceSettings (int drum, DrumVoiceSettings settings) noexcept;
    void resetDrumVoiceSettings() noexcept;

    bool applyDeepParamsJson (const juce::String& text);
    juce::String getDeepParamsJson() const;

    int getCurrentPresetIndex() const noexcept { return currentPreset.load(); }
    void setCurrentPresetIndex (int index) noexcept { currentPreset = juce::jlimit (0, builtInSynthPresetCount - 1, index); }

    /** The scope ring is written by the audio thread and read without a lock. */
    float getScopeSample (int position) const noexcept { return scope[(size_t) (position & (scopeSize - 1))].load (std::memory_order_relaxed); }
    int getScopeWritePosition() const noexcept { return scopeWritePosition.load (std::memory_order_acquire); }

    /** Commands dropped because the ring was full. */
    int getDroppedCommandCount() const noexcept { return droppedCommands.load(); }

    enum CommandKind : juce::uint8
    {
        noteOnCommand = 0, noteOffCommand, allNotesOffCommand, allSoundOffCommand, pitchWheelCommand,
        bendRangeCommand, controllerCommand, resetControllersCommand, releaseNowCommand, pressureCommand
    };

private:
    struct Command
    {
        juce::uint8 kind = 0;
        int intValue = 0;
        float floatValue = 0.0f;
    };

    void push (juce::uint8 kind, int intValue, float floatValue) noexcept;
    void resetControllerValues() noexcept;

    std::array<std::atomic<float>, builtInSynthParamCount> params;
    std::atomic<juce::uint64> overrideMask { 0 };
    std::atomic<juce::uint32> paramVersion { 0 };
    std::atomic<int> currentPreset { 0 };
    std::array<std::atomic<float>, 8> macros;
    std::array<DrumVoiceSettings, builtInSynthDrumVoiceCount> drumSettings {};
    std::atomic<int> drumMask { 0 };

    std::array<std::atomic<float>, scopeSize> scope;
    std::atomic<int> scopeWritePosition { 0 };

    juce::AbstractFifo commandFifo { commandRingSize };
    std::array<Command, commandRingSize> commands {};
    juce::SpinLock commandWriteLock;
    std::atomic<int> droppedCommands { 0 };

    // Controller state the message thread keeps; the voices read the queued values.
    std::atomic<int> pitchWheelValue { 8192 };
    std::atomic<float> pitchBendRange { 2.0f };
    std::atomic<float> pressure { 0.0f };
    std::atomic<bool> sustainOn { false };

    double sampleRate = 44100.0;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInSynth)
};
} // namespace hxv
