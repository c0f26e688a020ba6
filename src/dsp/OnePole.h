#pragma once

namespace Audio
{
/** Coefficient c of a one-pole follower, env += (x - env) * c, reaching about 63 % of a step
    in the given time. A rate of 0 or less counts as 44100 Hz. */
float onePoleCoefficient (double seconds, double sampleRate) noexcept;
} // namespace Audio
