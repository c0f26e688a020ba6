/*
 * Turns a time constant into a per-sample smoothing coefficient.
 */
#include "dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        sampleRate = 44100.0;

    // The 10 µs floor prevents division by zero; at 44100 Hz it yields about 0.90.
    return (float) (1.0 - std::exp (-1.0 / (std::max (seconds, 0.00001) * sampleRate)));
}
} // namespace Audio
