/*
 * Fills the lookup tables behind the fast curves, computing each entry from its index so rounding
 * errors do not accumulate.
 */
#include "instruments/SoundFontCurves.h"

#include <cmath>

namespace hxv::SoundFontCurves
{
Tables::Tables()
{
    for (int i = 0; i < exp2Steps; ++i)
        exp2Fraction[(size_t) i] = std::exp2 ((double) i / exp2Steps);
    for (int i = 0; i < tanSteps; ++i)
        tanPoint[(size_t) i] = std::tan (i * tanStep);
}

const Tables tables;
} // namespace hxv::SoundFontCurves
