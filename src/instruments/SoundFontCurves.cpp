#include "instruments/SoundFontCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hxv::SoundFontCurves
{
namespace
{
constexpr int exp2Steps = 64;   // per octave
constexpr int tanSteps = 256;   // over a quarter turn
constexpr double halfPi = 1.5707963267948966;
constexpr double tanStep = halfPi / tanSteps;
constexpr double ln2 = 0.69314718055994531;
constexpr double octavesPerDecibel = 0.16609640474436813; // log2 (10) / 20

struct Tables
{
    Tables()
    {
        for (int i = 0; i < exp2Steps; ++i)
            exp2Fraction[(size_t) i] = std::exp2 ((double) i / exp2Steps);
        for (int i = 0; i < tanSteps; ++i)
            tanPoint[(size_t) i] = std::tan (i * tanStep);
    }

    std::array<double, exp2Steps> exp2Fraction {};
    std::array<double, tanSteps> tanPoint {};
};

const Tables tables;

double powerOfTwo (int n) noexcept
{
    const auto bits = (uint64_t) (n + 1023) << 52;
    double value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

double exp2 (double octaves) noexcept
{
    const double x = octaves < -1000.0 ? -1000.0 : (octaves > 1000.0 ? 1000.0 : octaves);
    int whole = (int) x; // rounded down below, without a library call
    if ((double) whole > x)
        --whole;
    const double fraction = x - whole;
    const int step = std::min (exp2Steps - 1, (int) (fraction * exp2Steps));
    // The rest is below 1/64 octave, where six terms of the exponential series are exact to 1e-17.
    const double u = (fraction - (double) step / exp2Steps) * ln2;
    const double series = 1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6 + u * (1.0 / 24 + u * (1.0 / 120 + u * (1.0 / 720))))));
    return tables.exp2Fraction[(size_t) step] * series * powerOfTwo (whole);
}

float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? (float) exp2 ((double) db * octavesPerDecibel) : 0.0f;
}

double tan (double x) noexcept
{
    // tan (a + b) from the tabulated tan a and the series of tan b, with |b| at most one step.
    const int point = std::clamp ((int) (x / tanStep + 0.5), 0, tanSteps - 1);
    const double b = x - point * tanStep, bb = b * b;
    const double tanB = b * (1.0 + bb * (1.0 / 3 + bb * (2.0 / 15 + bb * (17.0 / 315))));
    const double tanA = tables.tanPoint[(size_t) point];
    return (tanA + tanB) / (1.0 - tanA * tanB);
}
} // namespace hxv::SoundFontCurves
