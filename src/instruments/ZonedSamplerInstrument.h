#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace hxv
{
struct InstrumentPresetRecord;

/** One zone of a zoned preset. The first form builds none, so it plays no note. */
class ZonedSamplerSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return false; }
    bool appliesToChannel (int) override { return false; }
};

class ZonedSamplerVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<ZonedSamplerSound*> (sound) != nullptr;
    }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};

/**
    The zoned multi-sample instrument a track slot always holds. This first form reads no zones:
    loadPreset fails with an error text, so the slot keeps its previous instrument. Gain, pan and the
    voice count already behave as the slot expects.
*/
class ZonedSamplerInstrument : public juce::Synthesiser
{
public:
    explicit ZonedSamplerInstrument (int voiceCount = 8);

    bool loadPreset (const InstrumentPresetRecord& record, juce::AudioFormatManager& formats);
    void clear();
    void setVoiceCount (int count);
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);

    bool isLoaded() const noexcept { return loaded; }
    const juce::String& getErrorText() const noexcept { return errorText; }
    const juce::String& getSourcePath() const noexcept { return sourcePath; }
    const juce::String& getInstrumentName() const noexcept { return instrumentName; }

    float outputGain = 1.0f;
    float outputPan = 0.5f;
    juce::ADSR::Parameters envelope { 0.001f, 0.1f, 1.0f, 0.1f };

private:
    bool loaded = false;
    juce::String sourcePath, instrumentName, errorText;
    int voiceCount = 8;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonedSamplerInstrument)
};
} // namespace hxv
