#include "dsp/ProcessorBase.h"

#include "dsp/VectorMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Audio
{
ProcessorBase::ProcessorBase()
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

ORVANE_VECTOR_CLONES bool ProcessorBase::containsNonFinite (const float* samples, int numSamples) noexcept
{
    // An exponent field of all ones is an infinity or a NaN. Testing the bits of every sample,
    // without an early exit, lets the loop run on vectors.
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        found |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }

    return found != 0;
}

bool ProcessorBase::containsNonFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        if (containsNonFinite (buffer.getReadPointer (ch), buffer.getNumSamples()))
            return true;

    return false;
}

bool ProcessorBase::clearNonFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    bool found = false;
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        if (! containsNonFinite (buffer.getReadPointer (ch), buffer.getNumSamples()))
            continue;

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
