#include "dsp/ProcessorBase.h"

#include <cmath>

namespace Audio
{
ProcessorBase::ProcessorBase()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool ProcessorBase::setParameter (const juce::String&, float)
{
    return false;
}

void ProcessorBase::writeParameters (juce::DynamicObject&) {}

bool ProcessorBase::holds (const juce::DynamicObject& object, const juce::Identifier& key)
{
    return object.hasProperty (key) && ! object.getProperty (key).isMethod();
}

bool ProcessorBase::clearNonFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    bool found = false;
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                found = true;
            }
        }
    }

    return found;
}

int ProcessorBase::roundChoice (float value, int minimum, int maximum) noexcept
{
    // Clamped before the cast: converting an out-of-range float to int is undefined.
    const auto rounded = std::round ((double) value);
    return (int) juce::jlimit ((double) minimum, (double) maximum, rounded);
}
} // namespace Audio
