#pragma once

namespace hxv
{
/** The control-rate curves of the SoundFont voices from small tables and short series: a voice needs
    several of them every 64 frames, and the library's pow and tan cost more than the rest of that
    work. Each stays within a few parts in 10^15 of the exact value, so a pitch held for minutes keeps
    its phase with the library's results, and gains and cutoffs are as exact as the float values fed in.
    The tables are filled when the program starts; nothing here allocates. */
namespace SoundFontCurves
{
/** 2^octaves for octaves within ±1000. */
double exp2 (double octaves) noexcept;

/** The frequency ratio of a pitch offset in cents (or time cents). */
inline double centsToRatio (double cents) noexcept { return exp2 (cents * (1.0 / 1200.0)); }

/** The linear gain of a level in dB; 0 at -100 dB and below. */
float decibelsToGain (float db) noexcept;

/** tan (x) for 0 <= x < pi/2. */
double tan (double x) noexcept;
} // namespace SoundFontCurves
} // namespace hxv
