#pragma once

#include "instruments/SynthEnvelope.h"

#include <cstring>
#include <limits>

namespace hxv
{
/** A fill's steps are a chain of one add per sample; eight envelopes' chains step side by side, each
    lane with its own stage's step. A run in which an envelope would change stage is given to its own
    fill instead, from the state it had before the run, so every lane's values are fill's. */
__attribute__ ((always_inline)) inline void SynthEnvelope::fillLanes (SynthEnvelope* const* envelopes, int numEnvelopes,
                                                                       int count, float (*out)[8]) noexcept
{
    using Eight = float __attribute__ ((vector_size (32)));
    using Mask = int __attribute__ ((vector_size (32)));
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // A lane that holds steps by -0, which leaves every value as it is, -0 included.
    alignas (32) float start[8] {}, step[8], upper[8], lower[8];
    alignas (32) int moving[8] {};

    for (int n = 0; n < 8; ++n)
    {
        step[n] = -0.0f;
        upper[n] = infinity;
        lower[n] = -infinity;
    }

    for (int n = 0; n < numEnvelopes; ++n)
    {
        const auto& e = *envelopes[n];

        // A moving stage steps as fill does: value += attackRate, value -= decayRate or releaseRate
        // (the same as adding the negated rate), until it reaches the stage's end.
        switch (e.state)
        {
            case State::idle: break;
            case State::sustain: start[n] = e.parameters.sustain; break;
            case State::attack:
                start[n] = e.envelopeVal;
                step[n] = e.attackRate;
                upper[n] = 1.0f;
                moving[n] = -1;
                break;
            case State::decay:
                start[n] = e.envelopeVal;
                step[n] = -e.decayRate;
                lower[n] = e.parameters.sustain;
                moving[n] = -1;
                break;
            case State::release:
                start[n] = e.envelopeVal;
                step[n] = -e.releaseRate;
                lower[n] = 0.0f;
                moving[n] = -1;
                break;
        }
    }

    Eight value, by, top, bottom;
    Mask steps, ends {};
    std::memcpy (&value, start, sizeof (value));
    std::memcpy (&by, step, sizeof (by));
    std::memcpy (&top, upper, sizeof (top));
    std::memcpy (&bottom, lower, sizeof (bottom));
    std::memcpy (&steps, moving, sizeof (steps));

    const Mask still {};

    if (std::memcmp (&steps, &still, sizeof (still)) == 0)
    {
        // Every lane holds (sustain or idle), as through most of a note.
        for (int i = 0; i < count; ++i)
            std::memcpy (out[i], &value, sizeof (value));
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            value += by;
            ends |= (value >= top) | (value <= bottom);
            std::memcpy (out[i], &value, sizeof (value));
        }
    }

    alignas (32) float last[8];
    alignas (32) int ended[8];
    std::memcpy (last, &value, sizeof (value));
    std::memcpy (ended, &ends, sizeof (ends));

    for (int n = 0; n < numEnvelopes; ++n)
    {
        auto& e = *envelopes[n];

        if (ended[n] != 0)
        {
            float run[64];
            e.fill (run, count);

            for (int i = 0; i < count; ++i)
                out[i][n] = run[i];
        }
        else if (e.state == State::sustain)
        {
            e.envelopeVal = e.parameters.sustain;
        }
        else if (moving[n] != 0)
        {
            e.envelopeVal = last[n];
        }
    }
}
} // namespace hxv
