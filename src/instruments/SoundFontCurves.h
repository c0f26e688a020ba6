#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace hxv
{
/** The control-rate curves of the SoundFont voices from small tables and short series: a voice needs
    several of them every 64 frames, and the library's pow and tan cost more than the rest of that
    work. Each stays within a few parts in 10^15 of the exact value, so a pitch held for minutes keeps
    its phase with the library's results, and gains and cutoffs are as exact as the float values fed in.
    The tables are filled when the program starts; nothing here allocates. */
namespace SoundFontCurves
{
constexpr int exp2Steps = 64; // per octave
constexpr int tanSteps = 256; // over a quarter turn
constexpr double tanStep = 1.5707963267948966 / tanSteps;

struct Tables
{
    Tables();
    std::array<double, exp2Steps> exp2Fraction {}; // 2^(i/64)
    std::array<double, tanSteps> tanPoint {};      // tan (i × tanStep)
};

extern const Tables tables;

/** 2^octaves for octaves within ±1000. */
inline double exp2 (double octaves) noexcept
{
    const double x = octaves < -1000.0 ? -1000.0 : (octaves > 1000.0 ? 1000.0 : octaves);
    int whole = (int) x; // rounded down below, without a library call
    if ((double) whole > x)
        --whole;
    const double fraction = x - whole;
    const int step = std::min (exp2Steps - 1, (int) (fraction * exp2Steps));
    // The rest is below 1/64 octave, where six terms of the exponential series are exact to 1e-17.
    const double u = (fraction - (double) step / exp2Steps) * 0.69314718055994531;
    const double series = 1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6 + u * (1.0 / 24 + u * (1.0 / 120 + u * (1.0 / 720))))));
    const auto bits = (uint64_t) (whole + 1023) << 52;
    double powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));
    return tables.exp2Fraction[(size_t) step] * series * powerOfTwo;
}

/** The frequency ratio of a pitch offset in cents (or time cents). */
inline double centsToRatio (double cents) noexcept { return exp2 (cents * (1.0 / 1200.0)); }

/** The linear gain of a level in dB; 0 at -100 dB and below. */
inline float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? (float) exp2 ((double) db * 0.16609640474436813) : 0.0f; // log2 (10) / 20 octaves per dB
}

/** tan (x) for 0 <= x < pi/2. */
inline double tan (double x) noexcept
{
    // tan (a + b) from the tabulated tan a and the series of tan b, with |b| at most one step.
    const int point = std::clamp ((int) (x / tanStep + 0.5), 0, tanSteps - 1);
    const double b = x - point * tanStep, bb = b * b;
    const double tanB = b * (1.0 + bb * (1.0 / 3 + bb * (2.0 / 15 + bb * (17.0 / 315))));
    const double tanA = tables.tanPoint[(size_t) point];
    return (tanA + tanB) / (1.0 - tanA * tanB);
}
} // namespace SoundFontCurves
} // namespace hxv
