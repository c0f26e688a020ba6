#include "dsp/SaturationProcessor.h"

#include "dsp/VectorMath.h"

#include <cmath>
#include <cstdint>

namespace Audio
{
namespace
{
    using namespace VectorMath;

    constexpr auto relaxed = std::memory_order_relaxed;

    /*  e^x for x <= 0 in float, within two rounding steps of std::exp: the power of two is split
        off (Cody and Waite's two-part ln 2), and e^r on [-0.35, 0.35] is the minimax polynomial of
        the classic single-precision exp. Plain arithmetic and bit moves, so a loop of it runs on
        vectors where std::exp is a call per sample. */
    inline float expOfNonPositive (float x) noexcept
    {
        x = choose (x < -87.0f, -87.0f, x); // e^-87 is already below every audible level

        constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
        const float whole = (x * 1.44269504f + roundingShift) - roundingShift;
        const float r = (x - whole * 0.693359375f) - whole * -2.12194440e-4f;

        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        p = p * r * r + r + 1.0f;

        return p * floatFromBits (((std::int32_t) whole + 127) << 23);
    }

    /** The exponential curve: 1 - e^-f above 0 and e^f - 1 below, from the same e^-|f|. */
    ORVANE_VECTOR_CLONES void shapeExponential (float* samples, int numSamples, float preGain, float wetGain,
                                                float dryGain) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float f = x * preGain;
            const float e = expOfNonPositive (-std::abs (f));
            samples[i] = choose (f > 0.0f, 1.0f - e, e - 1.0f) * wetGain + x * dryGain;
        }
    }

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
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                shapeExponential (buffer.getWritePointer (ch), buffer.getNumSamples(), preGain, wetGain, dryGain);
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
