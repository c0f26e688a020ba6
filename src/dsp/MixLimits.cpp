/*
 * Keeps mix gains, pans and send levels within their ranges through one shared helper.
 */
#include "dsp/MixLimits.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
namespace
{
float limited (float value, float lowest, float highest, float fallback) noexcept
{
    // Clamping alone would let a NaN through. The fallback is returned as given, without being
    // clamped.
    return std::isfinite (value) ? std::clamp (value, lowest, highest) : fallback;
}
} // namespace

float limitMixGain (float gain, float fallback) noexcept { return limited (gain, 0.0f, maxMixGain, fallback); }

float limitPan (float pan, float fallback) noexcept { return limited (pan, -1.0f, 1.0f, fallback); }

float limitSendLevel (float level, float fallback) noexcept { return limited (level, 0.0f, 1.0f, fallback); }
} // namespace Audio
