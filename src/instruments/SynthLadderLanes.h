#pragma once

#include "instruments/BuiltInSynthVoice.h"
#include "instruments/SynthLadder.h"

#include <cstring>

namespace hxv
{
namespace synthlanes
{
constexpr int width = 8, maxRun = 16;

// Eight lanes of floats in the GCC and Clang vector extensions: one AVX register in the AVX2 build of
// a voice loop, two SSE registers in the plain one, with the same arithmetic lane by lane in both. They are only ever passed by reference, so no function's calling convention changes
// between the builds.
using Floats = float __attribute__ ((vector_size (32)));
using Ints = int __attribute__ ((vector_size (32)));

/** tanh of every lane, each first limited to -5..5 (a NaN to -5): the [7/6] Pade form, within 1.4e-7
    of tanh below 2.5 and 1.1e-4 at 5, and within 6.2e-4 of the framework ladder's 128-point table
    (whose own steps are that far from tanh). No table read, so the lanes need no gather. */
ORVANE_SYNTH_LOOP void saturate (Floats& x) noexcept
{
    const auto low = Floats {} - 5.0f, high = Floats {} + 5.0f;
    x = x > low ? x : low;
    x = x < high ? x : high;
    synthdsp::padeTanh (x);
}

/** synthdsp::exp2Fast of every lane, to the bit. */
ORVANE_SYNTH_LOOP void exp2Fast (Floats& x) noexcept { synthdsp::exp2FastLanes<Floats, Ints> (x); }

/** The sum of a vector's lanes: ((0 + 4) + (2 + 6)) + ((1 + 5) + (3 + 7)). */
ORVANE_SYNTH_LOOP float sumOf (const Floats& v) noexcept
{
    using Four = float __attribute__ ((vector_size (16)));
    const Four half = __builtin_shufflevector (v, v, 0, 1, 2, 3) + __builtin_shufflevector (v, v, 4, 5, 6, 7);
    return (half[0] + half[2]) + (half[1] + half[3]);
}

/** Adds the lane sums of eight vectors to out[0..7], each summed as sumOf sums it: the vectors are
    folded into each other in three steps instead of each being folded alone. */
ORVANE_SYNTH_LOOP void addSumsOfEight (const Floats* v, float* out) noexcept
{
    Floats pairs[4], quads[2];

    // Each half of pairs[j] holds the four partial sums (k + k + 4) of one vector.
    for (int j = 0; j < 4; ++j)
        pairs[j] = __builtin_shufflevector (v[2 * j], v[2 * j + 1], 0, 1, 2, 3, 8, 9, 10, 11)
                   + __builtin_shufflevector (v[2 * j], v[2 * j + 1], 4, 5, 6, 7, 12, 13, 14, 15);

    // Two partial sums ((0 + 4) + (2 + 6), (1 + 5) + (3 + 7)) of each of four vectors.
    for (int m = 0; m < 2; ++m)
        quads[m] = __builtin_shufflevector (pairs[2 * m], pairs[2 * m + 1], 0, 1, 8, 9, 4, 5, 12, 13)
                   + __builtin_shufflevector (pairs[2 * m], pairs[2 * m + 1], 2, 3, 10, 11, 6, 7, 14, 15);

    // Lanes 0..7 now hold the sums of vectors 0, 2, 4, 6, 1, 3, 5, 7.
    const Floats sums = __builtin_shufflevector (quads[0], quads[1], 0, 2, 8, 10, 4, 6, 12, 14)
                        + __builtin_shufflevector (quads[0], quads[1], 1, 3, 9, 11, 5, 7, 13, 15);
    Floats before;
    std::memcpy (&before, out, sizeof (before));
    const Floats after = before + __builtin_shufflevector (sums, sums, 0, 4, 1, 5, 2, 6, 3, 7);
    std::memcpy (out, &after, sizeof (after));
}
} // namespace synthlanes

/**
    Up to eight ladders stepped side by side, filter k in lane k, sample by sample over a run of at
    most 16 samples: load, then step once per sample, then store. The same steps as tick, but with the
    drive and feedback saturation worked out by a rational tanh in the lanes instead of the table.
    Idle lanes run on zeros.
*/
struct SynthLadder::EightLanes
{
    using Floats = synthlanes::Floats;

    Floats state[5], weights[5], comp, drive, gain, drive2, gain2;
    Floats cutoff, cutoffStep, resonance, resonanceStep;
    // Every filter is the 24 dB low-pass, whose output is the last stage alone.
    bool lowPass24 = true;
    // Where a ramp ends inside the run, its values are read per sample from these instead.
    bool stepped = true;
    alignas (32) float cutoffs[synthlanes::maxRun][synthlanes::width], resonances[synthlanes::maxRun][synthlanes::width];

    /** The cutoff in Hz that filter f ramps to, its coefficient taken without a library call. */
    static void setCutoff (SynthLadder& f, float hz) noexcept
    {
        f.cutoffHz = hz;
        f.cutoffTransform.setTarget (synthdsp::exp2Fast (hz * f.cutoffScaler * 1.4426950408889634f));
    }

    /** setCutoff for each of the filters, filter k to hz[k], their coefficients taken side by side. */
    ORVANE_SYNTH_LOOP static void setCutoffs (SynthLadder* const* filters, int numFilters, const Floats& hz) noexcept
    {
        Floats scalers {};

        for (int k = 0; k < numFilters; ++k)
            scalers[k] = filters[k]->cutoffScaler;

        auto transforms = hz * scalers * 1.4426950408889634f;
        synthlanes::exp2Fast (transforms);

        for (int k = 0; k < numFilters; ++k)
        {
            filters[k]->cutoffHz = hz[k];
            filters[k]->cutoffTransform.setTarget (transforms[k]);
        }
    }

    ORVANE_SYNTH_LOOP void load (SynthLadder* const* filters, int numFilters, int count) noexcept
    {
        for (int s = 0; s < 5; ++s)
            state[s] = weights[s] = Floats {};

        comp = drive = gain = drive2 = gain2 = cutoff = cutoffStep = resonance = resonanceStep = Floats {};
        stepped = lowPass24 = true;

        for (int k = 0; k < numFilters; ++k)
        {
            const auto& f = *filters[k];
            const auto ends = [count] (const Ramp& r) { return r.countdown > 0 && r.countdown <= count; };
            stepped = stepped && ! ends (f.cutoffTransform) && ! ends (f.scaledResonance);
            lowPass24 = lowPass24 && f.mode == Mode::LPF24;
        }

        if (! stepped)
        {
            std::memset (cutoffs, 0, sizeof (cutoffs));
            std::memset (resonances, 0, sizeof (resonances));
        }

        for (int k = 0; k < numFilters; ++k)
        {
            auto& f = *filters[k];

            for (size_t s = 0; s < 5; ++s)
            {
                state[s][k] = f.state[s];
                weights[s][k] = f.weights[s];
            }

            comp[k] = f.comp;
            drive[k] = f.drive;
            gain[k] = f.gain;
            drive2[k] = f.drive2;
            gain2[k] = f.gain2;

            if (stepped)
            {
                float value, step;
                loadRamp (f.cutoffTransform, count, value, step);
                cutoff[k] = value;
                cutoffStep[k] = step;
                loadRamp (f.scaledResonance, count, value, step);
                resonance[k] = value;
                resonanceStep[k] = step;
            }
            else
            {
                float values[synthlanes::maxRun];
                f.cutoffTransform.fill (values, count);

                for (int i = 0; i < count; ++i)
                    cutoffs[i][k] = values[i];

                f.scaledResonance.fill (values, count);

                for (int i = 0; i < count; ++i)
                    resonances[i][k] = values[i];
            }
        }
    }

    /** Sample i of the run: in holds each lane's input, out receives its output. */
    ORVANE_SYNTH_LOOP void step (const Floats& in, Floats& out, int i) noexcept
    {
        Floats a1, r;

        if (stepped)
        {
            cutoff += cutoffStep;
            resonance += resonanceStep;
            a1 = cutoff;
            r = resonance;
        }
        else
        {
            std::memcpy (&a1, cutoffs[i], sizeof (a1));
            std::memcpy (&r, resonances[i], sizeof (r));
        }

        const auto g = 1.0f - a1;
        const auto b0 = g * 0.76923076923f;
        const auto b1 = g * 0.23076923076f;

        auto dx = drive * in;
        synthlanes::saturate (dx);
        dx = gain * dx;
        auto feedback = drive2 * state[4];
        synthlanes::saturate (feedback);
        const auto a = dx + r * -4.0f * (gain2 * feedback - dx * comp);

        auto* s = state;
        const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
        const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
        const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
        const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

        s[0] = a;
        s[1] = b;
        s[2] = c;
        s[3] = d;
        s[4] = e;
        const auto* w = weights;

        // The other stages' weights are zero there: the sum would be e * w[4] to the last bit.
        if (lowPass24)
            out = e * w[4];
        else
            out = a * w[0] + b * w[1] + c * w[2] + d * w[3] + e * w[4];
    }

    ORVANE_SYNTH_LOOP void store (SynthLadder* const* filters, int numFilters) const noexcept
    {
        for (int k = 0; k < numFilters; ++k)
        {
            auto& f = *filters[k];

            for (size_t s = 0; s < 5; ++s)
                f.state[s] = state[s][k];

            // A stepped run leaves each ramp where its lane ended (the fill of a run that is not
            // stepped has moved the ramps already).
            if (stepped)
            {
                f.cutoffTransform.current = cutoff[k];
                f.scaledResonance.current = resonance[k];
            }
        }
    }

private:
    /** A ramp that goes on past the run steps by its step; one that has ended holds its target. */
    static void loadRamp (Ramp& r, int count, float& value, float& step) noexcept
    {
        if (r.countdown > 0)
        {
            value = r.current;
            step = r.step;
            r.countdown -= count;
        }
        else
        {
            value = r.current = r.target;
            step = 0.0f;
        }
    }
};
} // namespace hxv
