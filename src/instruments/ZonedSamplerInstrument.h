#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace hxv
{
struct InstrumentPresetRecord;

/** One zone of a zoned preset: a decoded sample (at most 10 seconds) and the notes it answers. */
class ZonedSamplerSound : public juce::SynthesiserSound
{
public:
    ZonedSamplerSound (const juce::String& name, juce::AudioFormatReader& reader, const juce::BigInteger& notes,
                       int rootNote, double attackSeconds, double releaseSeconds, double maxSeconds, bool keyTracking);

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override { return true; }
    void setEnvelope (const juce::ADSR::Parameters& parameters) { envelope = parameters; }

    const juce::String name;
    // Audio plus 4 zero samples, so the interpolation may read one past the last sample.
    juce::AudioBuffer<float> sampleData;
    double sourceRate = 44100.0;
    bool keyTracking = true;
    juce::BigInteger noteRange;
    int lengthInSamples = 0;
    int rootNote = 60;
    juce::ADSR::Parameters envelope;
};

class ZonedSamplerVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    double getPitchRatio() const noexcept { return pitchRatio; }
    float getGainLeft() const noexcept { return gainLeft; }

private:
    double pitchRatio = 0.0;
    double position = 0.0;
    float gainLeft = 0.0f, gainRight = 0.0f;
    juce::ADSR envelope;
};

/**
    The multi-sample instrument of a track slot: one sound per zone of a preset record on the
    framework synthesiser. A load runs on a fresh instrument away from the audio thread; the slot
    installs it only once it holds a sound.
*/
class ZonedSamplerInstrument
{
public:
    ZonedSamplerInstrument();
    ~ZonedSamplerInstrument();

    void setVoiceCount (int count);
    void rebuildVoices (int count);
    /** False, with the instrument unchanged, when no zone of the record could be read. */
    bool loadPreset (const InstrumentPresetRecord& preset, juce::AudioFormatManager& formats);
    void clear();
    /** Renders samples 0..numSamples with the MIDI, then applies gain and balance. */
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);
    void allNotesOff (bool allowTailOff);
    void setSampleRate (double rate);

    bool isLoaded() const noexcept { return loaded; }
    int getNumSounds() const noexcept { return synthesiser.getNumSounds(); }
    const juce::String& getPresetId() const noexcept { return presetId; }
    const juce::String& getName() const noexcept { return name; }
    juce::Synthesiser& getSynthesiser() noexcept { return synthesiser; }

private:
    juce::Synthesiser synthesiser;
    bool loaded = false;
    juce::String presetId, name;
    float gain = 1.0f;
    float pan = 0.5f;
    int voiceCount = 8;
    juce::ADSR::Parameters envelope { 0.001f, 0.0f, 1.0f, 0.1f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonedSamplerInstrument)
};
} // namespace hxv
