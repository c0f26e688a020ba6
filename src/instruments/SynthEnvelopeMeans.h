#pragma once

#include "instruments/BuiltInSynthVoice.h"
#include "instruments/SynthEnvelopeLanes.h"

#include <cstring>

namespace hxv
{
/** Steps each voice's filter envelope on by count samples (at most maxCount, at most 64) and gives the
    mean of what it gave, as a sum in sample order divided by count. Eight voices' envelopes and sums
    step side by side, so their chains overlap instead of running one after another. */
template <int maxCount>
ORVANE_SYNTH_LOOP void filterEnvelopeMeans (SynthVoice* const* voices, int numVoices, int count, float* means) noexcept
{
    static_assert (maxCount <= 64);
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int width = 8;

    for (int first = 0; first < numVoices; first += width)
    {
        const auto group = juce::jmin (width, numVoices - first);
        SynthEnvelope* envelopes[width];

        for (int n = 0; n < group; ++n)
            envelopes[n] = &voices[first + n]->filterEnvelope;

        alignas (32) float values[maxCount][width];
        SynthEnvelope::fillLanes (envelopes, group, count, values);
        Lanes sums {};

        for (int i = 0; i < count; ++i)
        {
            Lanes v;
            std::memcpy (&v, values[i], sizeof (v));
            sums += v;
        }

        for (int n = 0; n < group; ++n)
            means[first + n] = sums[n] / (float) count;
    }
}
} // namespace hxv
