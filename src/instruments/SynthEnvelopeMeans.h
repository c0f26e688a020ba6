#pragma once

#include "instruments/BuiltInSynthVoice.h"

#include <cstring>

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
/** SynthEnvelope::fill of up to eight envelopes side by side, envelope k's sample i into out[i][k]
    (lanes past numEnvelopes get zeros), to the bit, with the same states after. Each moving stage
    steps in its lane; a lane whose stage ends inside the run (its steps only ever rise or fall, so
    the last value tells) is filled again alone. */
template <int maxCount>
ORVANE_SYNTH_LOOP void fillEnvelopeLanes (SynthEnvelope* const* envelopes, int numEnvelopes, int count,
                                          float (*out)[8]) noexcept
{
    using Lanes = float __attribute__ ((vector_size (32)));
    using Mask = int __attribute__ ((vector_size (32)));
    SynthEnvelope::Run runs[8];
    Lanes value {}, step {};
    Mask moving {};

    for (int k = 0; k < numEnvelopes; ++k)
    {
        runs[k] = envelopes[k]->run();
        value[k] = runs[k].value;
        step[k] = runs[k].step;
        moving[k] = runs[k].kind >= SynthEnvelope::Run::rising ? -1 : 0;
    }

    // x + (-rate) gives the bits of x - rate; a held lane keeps its value untouched.
    for (int i = 0; i < count; ++i)
    {
        value = moving != 0 ? value + step : value;
        std::memcpy (out[i], &value, sizeof (value));
    }

    for (int k = 0; k < numEnvelopes; ++k)
    {
        const auto& r = runs[k];

        if (r.kind == SynthEnvelope::Run::idle)
            continue;

        const auto ended = (r.kind == SynthEnvelope::Run::rising && value[k] >= r.end)
                           || (r.kind == SynthEnvelope::Run::falling && value[k] <= r.end);

        if (! ended)
        {
            envelopes[k]->endRun (value[k]);
            continue;
        }

        float alone[maxCount];
        envelopes[k]->fill (alone, count);

        for (int i = 0; i < count; ++i)
            out[i][k] = alone[i];
    }
}

/** filterEnvelopeMeans with the filter envelopes stepped side by side (fillEnvelopeLanes): the same
    means, to the bit. */
template <int maxCount>
ORVANE_SYNTH_LOOP void filterEnvelopeMeansInLanes (SynthVoice* const* voices, int numVoices, int count,
                                                   float* means) noexcept
{
    using Lanes = float __attribute__ ((vector_size (32)));
    SynthEnvelope* envelopes[8];

    for (int n = 0; n < numVoices; ++n)
        envelopes[n] = &voices[n]->filterEnvelope;

    alignas (32) float values[maxCount][8];
    fillEnvelopeLanes<maxCount> (envelopes, numVoices, count, values);
    Lanes sums {};

    for (int i = 0; i < count; ++i)
    {
        Lanes v;
        std::memcpy (&v, values[i], sizeof (v));
        sums += v;
    }

    for (int n = 0; n < numVoices; ++n)
        means[n] = sums[n] / (float) count;
}
} // namespace hxv
