/*
 * Limits samples with a tanh curve that takes over from the untouched range at slope one, so the
 * join has neither a step nor a kink. One function shapes a single sample close to full scale; the
 * other works through a buffer in place, with a lower knee and a wider curve.
 */
#include "engine/render/SoftClip.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr float ceiling = 0.891f;
// 0.9 - 0.891: the tanh range left above the ceiling.
constexpr float ceilingRange = 0.009000003f;
constexpr float softKnee = 0.75f;
constexpr float softRange = 0.195f;
// 1 / softRange, so the two must change together or the slope at the knee is no longer one.
constexpr float inverseSoftRange = 5.1282053f;
} // namespace

float ceilingClip (float x) noexcept
{
    // Tested first, because a NaN would fail the comparison below and come out of tanh as NaN.
    if (! std::isfinite (x))
        return 0.0f;

    const auto magnitude = std::abs (x);

    if (magnitude <= ceiling)
        return x;

    // For 0.9 the tanh argument is about 1, giving 0.891 + 0.009 * 0.762, or about 0.898.
    const auto clipped = ceiling + ceilingRange * std::tanh ((magnitude - ceiling) / ceilingRange);
    return x < 0.0f ? -clipped : clipped;
}

void softClipBuffer (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto n = (numSamples < 0 || numSamples > total) ? total : numSamples;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        if (data == nullptr)
            continue;

        for (int i = 0; i < n; ++i)
        {
            const auto x = data[i];

            if (! std::isfinite (x))
            {
                data[i] = 0.0f;
                continue;
            }

            const auto magnitude = std::abs (x);

            if (magnitude > softKnee)
            {
                // For 1.0 this is 0.75 + 0.195 * tanh (1.282), about 0.917; the sign is put back
                // afterwards.
                const auto clipped = softKnee + softRange * std::tanh ((magnitude - softKnee) * inverseSoftRange);
                data[i] = x < 0.0f ? -clipped : clipped;
            }
        }
    }
}
} // namespace hxv
