#pragma once

#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
/** Steps each voice's filter envelope on by count samples (at most maxCount) and gives the mean of
    what it gave, as a sum in sample order divided by count. Each sum is a chain of adds; the voices'
    chains step side by side, so they overlap instead of running one after another. */
template <int maxCount, int maxVoices>
ORVANE_SYNTH_LOOP void filterEnvelopeMeans (SynthVoice* const* voices, int numVoices, int count, float* means) noexcept
{
    alignas (32) float values[maxCount][maxVoices];

    for (int n = 0; n < numVoices; ++n)
    {
        float run[maxCount];
        voices[n]->filterEnvelope.fill (run, count);

        for (int i = 0; i < count; ++i)
            values[i][n] = run[i];
    }

    for (int i = 0; i < count; ++i)
        for (int n = numVoices; n < maxVoices; ++n)
            values[i][n] = 0.0f;

    float sums[maxVoices] {};

    for (int i = 0; i < count; ++i)
        for (int n = 0; n < maxVoices; ++n)
            sums[n] += values[i][n];

    for (int n = 0; n < numVoices; ++n)
        means[n] = sums[n] / (float) count;
}
} // namespace hxv
