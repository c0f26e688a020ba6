#include "instruments/ZonedSamplerInstrument.h"
#include "instruments/InstrumentPresetRecord.h"

namespace hxv
{
ZonedSamplerInstrument::ZonedSamplerInstrument (int count)
{
    setVoiceCount (count);
}

bool ZonedSamplerInstrument::loadPreset (const InstrumentPresetRecord& record, juce::AudioFormatManager&)
{
    errorText = "Zoned sampler presets cannot be played yet: "
                + (record.displayName.isNotEmpty() ? record.displayName : record.id);
    return false;
}

void ZonedSamplerInstrument::clear()
{
    {
        const juce::ScopedLock sl (lock);
        clearSounds();
    }

    loaded = false;
    sourcePath.clear();
    instrumentName.clear();
}

void ZonedSamplerInstrument::setVoiceCount (int count)
{
    if (count < 1)
        return;

    clearVoices();

    for (int i = 0; i < count; ++i)
        addVoice (new ZonedSamplerVoice());

    voiceCount = count;
}

void ZonedSamplerInstrument::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples)
{
    renderNextBlock (buffer, midi, 0, numSamples);

    if (outputGain != 1.0f)
        buffer.applyGain (0, numSamples, outputGain);

    if (buffer.getNumChannels() >= 2 && outputPan != 0.5f)
    {
        const auto p = outputPan;
        buffer.applyGain (0, 0, numSamples, p <= 0.5f ? 1.0f : (1.0f - p) * 2.0f);
        buffer.applyGain (1, 0, numSamples, p >= 0.5f ? 1.0f : p * 2.0f);
    }
}
} // namespace hxv
