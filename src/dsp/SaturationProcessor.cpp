#include "dsp/SaturationProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    template <typename Shape>
    void shapeBuffer (juce::AudioBuffer<float>& buffer, float preGain, float wetGain, float dryGain, Shape shape)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = samples[i];
                samples[i] = shape (x * preGain) * wetGain + x * dryGain;
            }
        }
    }
} // namespace

SaturationProcessor::SaturationProcessor() = default;

void SaturationProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const float d = drive.load (relaxed);

    if (! enabled || d <= 0.01f)
        return;

    const float m = mix.load (relaxed);
    const float preGain = 1.0f + 10.0f * d;
    const float compensation = 1.0f / (1.0f + 3.0f * d);
    const float wetGain = compensation * m;
    const float dryGain = 1.0f - m;

    // The curve is chosen once per block so the inner loops stay branch-free.
    switch (type.load (relaxed))
    {
        case 1:
            shapeBuffer (buffer, preGain, wetGain, dryGain,
                         [] (float f) { return f > 0.0f ? 1.0f - std::exp (-f) : std::exp (f) - 1.0f; });
            break;
        case 2:
            shapeBuffer (buffer, preGain, wetGain, dryGain,
                         [] (float f) { return f >= 0.0f ? std::tanh (1.2f * f) : std::tanh (0.8f * f); });
            break;
        case 3:
            shapeBuffer (buffer, preGain, wetGain, dryGain,
                         [] (float f) { return juce::jlimit (-1.0f, 1.0f, f); });
            break;
        default:
            shapeBuffer (buffer, preGain, wetGain, dryGain, [] (float f) { return std::tanh (f); });
            break;
    }
}

bool SaturationProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "drive")
    {
        // Values above 1 arrive in percent; the flag makes the write-back use the same scale.
        const bool percent = value > 1.0f;
        drivePercent.store (percent, relaxed);
        drive.store (juce::jlimit (0.0f, 1.0f, percent ? value / 100.0f : value), relaxed);
    }
    else if (key == "mix")
    {
        mix.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    }
    else if (key == "type")
    {
        type.store (roundChoice (value, 0, 3), relaxed);
    }
    else
    {
        return false;
    }

    return true;
}

void SaturationProcessor::writeParameters (juce::DynamicObject& object)
{
    const float d = drive.load (relaxed);
    object.setProperty ("drive", drivePercent.load (relaxed) ? (double) d * 100.0 : (double) d);
    object.setProperty ("mix", (double) mix.load (relaxed));
}
} // namespace Audio
