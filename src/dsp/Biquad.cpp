/*
 * Designs and runs one second-order filter section with separate state for two channels. The
 * design methods change only coefficients and the processing methods only state, so either can
 * follow the other in any order. The plain, guarded and run versions compute the same recursion;
 * the guarded one also recovers from non-finite values.
 */
#include "dsp/Biquad.h"

#include "dsp/BiquadRun.h"

#include <cmath>

namespace Audio
{
namespace
{
    // Below this the state would decay into denormals, which cost hundreds of cycles each.
    constexpr double denormalFloor = 1e-18;

    double flush (double value) noexcept
    {
        return std::abs (value) < denormalFloor ? 0.0 : value;
    }

    constexpr double sqrt2 = 1.4142135623730951;
    constexpr double pi = 3.141592653589793;
} // namespace

double Biquad::process (int channel, double x) noexcept
{
    const double y = b0 * x + z1[channel];
    // z1 needs the previous z2, so it must be updated first.
    z1[channel] = flush (b1 * x - a1 * y + z2[channel]);
    z2[channel] = flush (b2 * x - a2 * y);
    return y;
}

void Biquad::processRun (double* left, double* right, int numSamples) noexcept
{
    // A copy of the coefficients: the sample stores could otherwise alias them and force reloads.
    const BiquadRun<double> run { b0, b1, b2, a1, a2, denormalFloor };

    // Without a right channel, the state of channel 1 stays as it was.
    if (right == nullptr)
        run.mono (z1[0], z2[0], left, numSamples);
    else
        run.stereo (z1[0], z2[0], z1[1], z2[1], left, right, numSamples);
}

double Biquad::processGuarded (int channel, double x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0;

    const double y = b0 * x + z1[channel];
    // The new state is held in locals until it has been checked, so a non-finite value never
    // reaches the members.
    const double newZ1 = b1 * x - a1 * y + z2[channel];
    const double newZ2 = b2 * x - a2 * y;

    if (! std::isfinite (y) || ! std::isfinite (newZ1) || ! std::isfinite (newZ2))
    {
        z1[channel] = 0.0;
        z2[channel] = 0.0;
        return 0.0;
    }

    z1[channel] = flush (newZ1);
    z2[channel] = flush (newZ2);
    return y;
}

void Biquad::setHighPass (double sampleRate, double frequency) noexcept
{
    if (sampleRate <= 0.0)
        sampleRate = 44100.0;

    // fmin ignores a NaN, so a NaN frequency ends up at the upper limit. Staying below half the
    // rate keeps the tangent finite and positive.
    const double f = frequency < 20.0 ? 20.0 : std::fmin (frequency, 0.45 * sampleRate);
    const double k = std::tan (pi * f / sampleRate);
    const double n = 1.0 / (1.0 + sqrt2 * k + k * k);

    b0 = n;
    // The three b values add up to 0, which blocks DC.
    b1 = -2.0 * n;
    b2 = n;
    a1 = 2.0 * (k * k - 1.0) * n;
    a2 = (1.0 - sqrt2 * k + k * k) * n;
}

void Biquad::setLowPass (double sampleRate, double frequency) noexcept
{
    if (sampleRate <= 0.0)
        sampleRate = 44100.0;

    // The frequency must lie between 0 and half the rate. At a quarter of the rate k is 1, giving
    // b0 = 0.293, b1 = 0.586, a1 = 0 and a2 = 0.172.
    const double k = std::tan (pi * frequency / sampleRate);
    const double n = 1.0 / (1.0 + sqrt2 * k + k * k);

    b0 = k * k * n;
    b1 = 2.0 * k * k * n;
    b2 = k * k * n;
    a1 = 2.0 * (k * k - 1.0) * n;
    a2 = (1.0 - sqrt2 * k + k * k) * n;
}

void Biquad::setPassThrough() noexcept
{
    // isPassThrough compares with exactly these values. State left from an earlier design still
    // drains into the next two samples.
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
}

void Biquad::setCoefficients (double newB0, double newB1, double newB2, double a0, double newA1, double newA2) noexcept
{
    // a0 must not be zero. The a values keep their denominator sign, since processing subtracts
    // them.
    b0 = newB0 / a0;
    b1 = newB1 / a0;
    b2 = newB2 / a0;
    a1 = newA1 / a0;
    a2 = newA2 / a0;
}

void Biquad::reset() noexcept
{
    z1[0] = z1[1] = 0.0;
    z2[0] = z2[1] = 0.0;
}
} // namespace Audio
