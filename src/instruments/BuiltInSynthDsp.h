#pragma once

#include "instruments/SynthSineLanes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

// Small per-sample building blocks of the built-in synthesiser's voices and master chain. Inline, so
// the voice loops compile to straight arithmetic.
namespace hxv::synthdsp
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

inline double rateOrDefault (double sampleRate) noexcept { return sampleRate > 1000.0 ? sampleRate : 44100.0; }

/** floor without a library call (values well inside the 64-bit integer range). */
inline double floorOf (double x) noexcept
{
    const auto truncated = (double) (long long) x;
    return truncated > x ? truncated - 1.0 : truncated;
}

inline double wrapPhase (double phase) noexcept { return phase - floorOf (phase); }

/** A phase plus an increment below 1, wrapped into 0..1 by subtracting the integer part. Without a
    branch: a fast modulator wraps every few samples, too irregularly for the processor to guess. */
inline double advancePhase (double phase, double increment) noexcept
{
    phase += increment;
    return phase - (double) (phase >= 1.0);
}

/** 2^(k / 64) for k = 0..63. */
struct Exp2Table
{
    double values[64];

    Exp2Table() noexcept
    {
        for (int k = 0; k < 64; ++k)
            values[k] = std::exp2 (k / 64.0);
    }
};

inline const Exp2Table exp2Table;

/** 2^x within 1e-9 relative for |x| below 1000: a table step of 1/64 and a short series for the rest,
    so the voices need no library call per sample. */
inline double exp2Of (double x) noexcept
{
    const auto scaled = juce::jlimit (-64000.0, 64000.0, x) * 64.0;
    const auto whole = floorOf (scaled);
    const auto step = (long long) whole;
    const auto r = (scaled - whole) * (1.0 / 64.0); // 0..1/64
    constexpr double ln2 = 0.6931471805599453;
    const auto series = 1.0 + r * (ln2 + r * (0.2402265069591007 + r * 0.05550410866482158));
    const auto bits = (juce::uint64) ((step >> 6) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return exp2Table.values[step & 63] * series * scale;
}

/** 2^x in single precision, within 3e-7 relative for x in -120..120. */
inline float exp2Fast (float x) noexcept
{
    const auto scaled = juce::jlimit (-7680.0f, 7680.0f, x * 64.0f);
    const auto whole = (float) (int) scaled - ((float) (int) scaled > scaled ? 1.0f : 0.0f);
    const auto step = (int) whole;
    const auto r = (scaled - whole) * (1.0f / 64.0f);
    const auto series = 1.0f + r * (0.6931471805599453f + r * (0.2402265069591007f + r * 0.05550410866482158f));
    const auto bits = (juce::uint32) ((step >> 6) + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return (float) exp2Table.values[step & 63] * series * scale;
}

/** The [7/6] Pade form of tanh, within 1.4e-7 below 2.5, in place: of one float or of every lane of a
    vector (by reference, so that no calling convention differs between the builds). */
template <typename Value>
__attribute__ ((always_inline)) inline void padeTanh (Value& x) noexcept
{
    const auto x2 = x * x;
    x = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
           / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

/** tanh within about 1e-6, without the library call that would dominate the output stage: a [7/6]
    Pade form below 2.5 (within 1.4e-7 there), the exponential form above. */
inline float tanhOf (float x) noexcept
{
    const auto magnitude = std::abs (x);

    if (magnitude < 2.5f)
    {
        padeTanh (x);
        return x;
    }

    if (magnitude > 9.0f)
        return x > 0.0f ? 1.0f : -1.0f;

    constexpr float twoOverLn2 = 2.0f * 1.4426950408889634f;
    const auto t = 1.0f - 2.0f / (exp2Fast (magnitude * twoOverLn2) + 1.0f); // e^(2|x|)
    return x < 0.0f ? -t : t;
}

// Four lanes of single precision in the GCC and Clang vector extensions (SSE, or NEON).
using FloatLanes = float __attribute__ ((vector_size (16)));
using IntLanes = int __attribute__ ((vector_size (16)));

/** exp2Fast of every lane of Lanes (Ints: the ints of its width) in place, to the bit: the same steps,
    with the table read lane by lane. */
template <typename Lanes, typename Ints>
__attribute__ ((always_inline)) inline void exp2FastLanes (Lanes& x) noexcept
{
    const Lanes zero {};
    auto scaled = x * 64.0f;
    scaled = scaled < -7680.0f ? zero - 7680.0f : scaled;
    scaled = 7680.0f < scaled ? zero + 7680.0f : scaled;
    const auto truncated = __builtin_convertvector (__builtin_convertvector (scaled, Ints), Lanes);
    const auto whole = truncated > scaled ? truncated - 1.0f : truncated;
    const auto step = __builtin_convertvector (whole, Ints);
    const auto r = (scaled - whole) * (1.0f / 64.0f);
    const auto series = 1.0f + r * (0.6931471805599453f + r * (0.2402265069591007f + r * 0.05550410866482158f));
    const auto bits = ((step >> 6) + 127) << 23;
    Lanes scale, table;
    std::memcpy (&scale, &bits, sizeof (scale));

    for (int k = 0; k < (int) (sizeof (Lanes) / sizeof (float)); ++k)
        table[k] = (float) exp2Table.values[step[k] & 63];

    x = table * series * scale;
}

/** tanhOf in each of four lanes, with the same arithmetic lane by lane (the exponent table is read
    per lane), so a loop over samples runs four at a time and gives the same numbers. */
inline FloatLanes tanhLanes (FloatLanes x) noexcept
{
    const FloatLanes zero {}, one = zero + 1.0f;
    const auto negative = x < zero;
    const auto magnitude = negative ? -x : x;

    auto pade = x;
    padeTanh (pade);

    // Most samples are in the Pade range in all four lanes; the exponential form is then not needed.
    const auto inPade = magnitude < 2.5f;

    if ((inPade[0] & inPade[1] & inPade[2] & inPade[3]) != 0)
        return pade;

    constexpr float twoOverLn2 = 2.0f * 1.4426950408889634f;
    auto e = magnitude * twoOverLn2;
    exp2FastLanes<FloatLanes, IntLanes> (e);
    const auto t = 1.0f - 2.0f / (e + 1.0f);
    const auto far = negative ? -t : t;
    const auto saturated = negative ? zero - 1.0f : one;

    return magnitude < 2.5f ? pade : (magnitude > 9.0f ? saturated : far);
}

/** tanhLanes in each of eight lanes, in place, with the same numbers lane by lane. Where every lane
    is in the Pade range, as most samples are, the eight are taken at once in tanhLanes' Pade form. */
inline void tanhInPlace (FloatLanes8& x) noexcept
{
    using IntLanes8 = int __attribute__ ((vector_size (32)));
    const FloatLanes8 zero {};
    const auto magnitude = x < zero ? -x : x;
    IntLanes8 inPade = magnitude < 2.5f;
    inPade &= __builtin_shufflevector (inPade, inPade, 4, 5, 6, 7, 0, 1, 2, 3);
    inPade &= __builtin_shufflevector (inPade, inPade, 2, 3, 0, 1, 6, 7, 4, 5);

    if ((inPade[0] & inPade[1]) != 0)
    {
        padeTanh (x);
        return;
    }

    const auto low = tanhLanes (__builtin_shufflevector (x, x, 0, 1, 2, 3));
    const auto high = tanhLanes (__builtin_shufflevector (x, x, 4, 5, 6, 7));
    x = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

/** One period of a sine in 2048 steps, with a guard point for interpolation. */
struct SineTable
{
    static constexpr int size = 2048;
    float values[size + 1];

    SineTable() noexcept
    {
        for (int i = 0; i <= size; ++i)
            values[i] = (float) std::sin (twoPi * i / size);
    }
};

inline const SineTable sineTable;

/** sin (2 pi phase) for any phase within +-2^31, interpolated from the table: within 1.3e-6 of
    std::sin (below -115 dB) at a fraction of its cost. The phase is taken as a 32-bit fixed-point
    fraction, whose overflow does the wrapping. */
inline float sin2Pi (double phase) noexcept
{
    const auto fixed = (juce::uint32) (juce::int64) (phase * 4294967296.0);
    const auto index = fixed >> 21;                                  // 11 bits: 2048 steps
    const auto fraction = (float) (fixed & 0x1fffff) * (1.0f / 2097152.0f);
    const auto* v = sineTable.values + index;
    return v[0] + fraction * (v[1] - v[0]);
}

/** sin (2 pi phase) of eight phases (within +-2^50) into out, by a polynomial where sin2Pi reads its
    table (a table read per lane would cost more than the sum): the phase is brought to -0.5..0.5 of a
    cycle in double precision, the rest runs in single precision, with the FM voices' lane sine. */
inline void sin2PiLanes (const double* phases, float* out) noexcept
{
    cycleFractionsOf (phases, out, 8);
    sin2PiOf (out, out, 8);
}

/** Frequency of a (fractional) MIDI note, the note first limited to -12..140. */
inline double noteToHz (double note) noexcept
{
    return 440.0 * exp2Of ((juce::jlimit (-12.0, 140.0, note) - 69.0) / 12.0);
}

inline double polyBlep (double t, double dt) noexcept
{
    if (dt <= 1.0e-9)
        return 0.0;

    if (t < dt)
    {
        const auto x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const auto x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }

    return 0.0;
}

inline double polyBlamp (double t, double dt) noexcept
{
    if (dt <= 1.0e-9)
        return 0.0;

    const auto d = t < 0.5 ? t : 1.0 - t;

    if (d >= dt)
        return 0.0;

    const auto u = 1.0 - d / dt;
    return dt / 3.0 * u * u * u;
}

/** One sample of waveform Wave (0 sine, 1 triangle, 2 saw, 3 pulse) at phase 0..1, band-limited at
    dt; a loop over one oscillator takes its wave as a constant, so it carries no switch. */
template <int Wave>
inline float waveSample (double phase, double dt, float width) noexcept
{
    if constexpr (Wave == 0)
    {
        juce::ignoreUnused (dt, width);
        return sin2Pi (phase);
    }
    else if constexpr (Wave == 1)
    {
        juce::ignoreUnused (width);
        const auto naive = phase < 0.25 ? 4.0 * phase : (phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0);
        return (float) (naive - 4.0 * polyBlamp (phase >= 0.25 ? phase - 0.25 : phase + 0.75, dt)
                        + 4.0 * polyBlamp (phase >= 0.75 ? phase - 0.75 : phase + 0.25, dt));
    }
    else if constexpr (Wave == 2)
    {
        juce::ignoreUnused (width);
        return (float) ((2.0 * phase - 1.0) - polyBlep (phase, dt));
    }
    else
    {
        const double p = juce::jlimit (0.08f, 0.92f, width);
        return (float) ((phase < p ? 1.0 : -1.0) + polyBlep (phase, dt)
                        - polyBlep (phase >= p ? phase - p : phase - p + 1.0, dt) - (2.0 * p - 1.0));
    }
}

/** One sample of waveform 0 sine, 1 triangle, 2 saw or 3 pulse at phase 0..1, band-limited at dt. */
inline float oscillatorWave (int wave, double phase, double dt, float width) noexcept
{
    switch (wave)
    {
        case 0: return waveSample<0> (phase, dt, width);
        case 1: return waveSample<1> (phase, dt, width);
        case 2: return waveSample<2> (phase, dt, width);
        case 3: return waveSample<3> (phase, dt, width);
        default: return 0.0f;
    }
}

/** The engine's xorshift noise source. */
struct XorShift
{
    static constexpr juce::uint32 seed = 0x13579bdf;
    juce::uint32 state = seed;

    /** Uniform noise in -1..1. */
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state * (2.0 / 4294967295.0) - 1.0);
    }
};

/** Trapezoidal-integrator state-variable filter: low, band and high outputs from one state. */
struct Svf
{
    float g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
    float s1 = 0, s2 = 0;
    float low = 0, band = 0;

    void set (double sampleRate, double frequency, double q) noexcept
    {
        const auto rate = rateOrDefault (sampleRate);
        const auto f = juce::jlimit (20.0, 0.44 * rate, frequency);
        const auto gd = std::tan (juce::MathConstants<double>::pi * f / rate);
        g = (float) gd;
        k = (float) (1.0 / juce::jlimit (0.35, 18.0, q));
        a1 = (float) (1.0 / (1.0 + gd * (gd + k)));
        a2 = g * a1;
        a3 = g * a2;
    }

    void clear() noexcept { s1 = s2 = low = band = 0.0f; }

    void tick (float x) noexcept
    {
        const auto d = x - s2;
        band = a1 * s1 + a2 * d;
        low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
    }

    float highFor (float x) const noexcept { return x - k * band - low; }
    /** k × band: unity gain at the centre. */
    float unityBand() const noexcept { return k * band; }
};

/** Peaking equaliser biquad (audio-equaliser cookbook) in transposed direct form II. */
struct PeakingBiquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;
    bool enabled = false;

    void disable() noexcept
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        enabled = false;
    }

    void set (double sampleRate, double frequency, double q, double gainDb) noexcept
    {
        if (sampleRate <= 0.0 || std::abs (gainDb) < 0.05 || frequency <= 20.0 || ! std::isfinite (gainDb))
        {
            disable();
            return;
        }

        const auto f = juce::jlimit (40.0, 0.42 * sampleRate, frequency);
        const auto qq = juce::jlimit (0.3, 10.0, q);
        const auto a = std::pow (10.0, gainDb / 40.0);
        const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * qq);
        const auto a0 = 1.0 + alpha / a;

        if (std::abs (a0) < 1.0e-9)
        {
            disable();
            return;
        }

        const auto cosW = std::cos (w);
        b0 = (float) ((1.0 + alpha * a) / a0);
        b1 = (float) (-2.0 * cosW / a0);
        b2 = (float) ((1.0 - alpha * a) / a0);
        a1 = (float) (-2.0 * cosW / a0);
        a2 = (float) ((1.0 - alpha / a) / a0);
        enabled = true;
    }

    void clear() noexcept { z1 = z2 = 0.0f; }

    float process (float x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** Per-sample factor of an exponential decay with time constant seconds (0 when it is too short). */
/** Oscillator phase step for a pitch, the pitch kept inside the playable range (MIDI -12..140) and
    the step under maxStep, so no voice model aliases into a standing tone. */
inline const double phaseLowestHz = noteToHz (-12.0), phaseHighestHz = noteToHz (140.0);

inline double phaseStep (double hz, double inverseRate, double maxStep) noexcept
{
    return juce::jlimit (1.0e-7, maxStep, juce::jlimit (phaseLowestHz, phaseHighestHz, hz) * inverseRate);
}

inline float decayFactor (double seconds, double sampleRate) noexcept
{
    return seconds > 0.0 ? (float) std::exp (-1.0 / (seconds * sampleRate)) : 0.0f;
}
} // namespace hxv::synthdsp
