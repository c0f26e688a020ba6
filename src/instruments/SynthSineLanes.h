#pragma once

#include <cstring>

// Sines of eight single-precision phases side by side, for the voice loops that keep their phases as
// fractions of a cycle. Only mul and add, in a fixed order, so the plain and AVX2 builds give the
// same numbers.
namespace hxv::synthdsp
{
using FloatLanes8 = float __attribute__ ((vector_size (32)));
using DoubleLanes8 = double __attribute__ ((vector_size (64)));

/** sin (2 pi x) in each lane, in place, for |x| up to 2^22 cycles, within 2.5e-7 of std::sin where |x| is
    below 2 (the phase's own rounding grows with its size beyond that). The series is evaluated in
    Estrin's order: a feedback loop through it waits on a shorter chain than the nested form. */
inline void sin2PiInPlace (FloatLanes8& v) noexcept
{
    const auto x = v;
    // Adding and taking away 1.5 * 2^23 rounds to the nearest whole number.
    constexpr float shifter = 12582912.0f;
    const FloatLanes8 half = FloatLanes8 {} + 0.5f;
    auto y = x - ((x + shifter) - shifter); // -0.5..0.5
    y = y > 0.25f ? half - y : y;
    y = y < -0.25f ? -half - y : y;
    const auto y2 = y * y;
    const auto y4 = y2 * y2;
    // The Taylor series of sin (2 pi y) to y^11: within 6e-8 for |y| up to a quarter.
    const auto a = 6.2831853071795865f + y2 * -41.341702240399760f;
    const auto b = 81.605249276075042f + y2 * -76.705859753061385f;
    const auto c = 42.058693944897653f + y2 * -15.094642576822990f;
    v = y * (a + y4 * (b + y4 * c));
}

/** sin (2 pi x) of count values (count up to a whole number of lanes past it may be read and
    written: the arrays are padded). */
inline void sin2PiOf (const float* x, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 8)
    {
        FloatLanes8 v;
        std::memcpy (&v, x + i, sizeof (v));
        sin2PiInPlace (v);
        std::memcpy (out + i, &v, sizeof (v));
    }
}

/** Each phase less its nearest whole number of cycles, in single precision (-0.5..0.5), for phases
    within +-2^50; count is rounded up to whole lanes as above. */
inline void cycleFractionsOf (const double* phases, float* out, int count) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52

    for (int i = 0; i < count; i += 8)
    {
        DoubleLanes8 p;
        std::memcpy (&p, phases + i, sizeof (p));
        const auto f = __builtin_convertvector (p - ((p + shifter) - shifter), FloatLanes8);
        std::memcpy (out + i, &f, sizeof (f));
    }
}
} // namespace hxv::synthdsp
