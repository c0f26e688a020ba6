/*
 * Runs two recursive second-order filters in place over the first two channels of a track's audio
 * at most. Each process() call first brings the coefficients in line with the sample rate and the
 * cutoff or mode, then filters on local copies of the state and stores them back, so that one
 * block continues where the last one ended.
 */
#include "engine/tracks/TrackToneFilters.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr double damping = 1.4142135623730951; // k = sqrt 2, a Butterworth response
constexpr double tiny = 1e-24;

// Applied to the state once per block. A decaying tail is cut to zero long before it reaches
// denormal numbers, which can be slow to compute, and a NaN or infinity is dropped instead of
// feeding the next block.
double flushed (double state) noexcept
{
    return std::isfinite (state) && std::abs (state) >= tiny ? state : 0.0;
}
} // namespace

void TrackCutFilter::setup (double sampleRate, double cutoffHz) noexcept
{
    // The upper limit keeps the tangent below its pole at half the sample rate: at 48000 Hz a
    // request for 30000 Hz is run at 21600 Hz.
    const double used = cutoffHz < 10.0 ? 10.0 : std::min (cutoffHz, 0.45 * sampleRate);
    if (std::abs (sampleRate - rate) < 1e-6 && std::abs (used - cutoff) < 1e-4)
        return;

    g = std::tan (juce::MathConstants<double>::pi * used / sampleRate);
    a1 = 1.0 / (1.0 + g * (g + damping));
    a2 = g * a1;
    a3 = g * a2;
    rate = sampleRate;
    cutoff = used;
}

void TrackCutFilter::process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate, double cutoffHz,
                              bool highPass) noexcept
{
    if (sampleRate <= 0.0 || numSamples <= 0)
        return;

    if (! initialised)
    {
        reset();
        initialised = true;
    }

    setup (sampleRate, cutoffHz);
    const int n = std::min (numSamples, buffer.getNumSamples());
    const int channels = std::min (2, buffer.getNumChannels());
    float* data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    // Both channels in one pass: two independent recursions keep the pipeline busy.
    double s1[2] = { ic1[0], ic1[1] }, s2[2] = { ic2[0], ic2[1] };
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = std::isfinite (data[c][i]) ? (double) data[c][i] : 0.0;
            const double d = x - s2[c];
            const double bp = a1 * s1[c] + a2 * d;
            const double lp = s2[c] + a2 * s1[c] + a3 * d;
            s1[c] = 2.0 * bp - s1[c];
            s2[c] = 2.0 * lp - s2[c];
            // The high-pass is what remains of the input once the damped band-pass and the
            // low-pass are taken away, so both responses come from the same two states.
            const double y = highPass ? x - damping * bp - lp : lp;
            data[c][i] = std::isfinite (y) ? (float) y : 0.0f;
        }

    for (int c = 0; c < channels; ++c)
    {
        ic1[c] = flushed (s1[c]);
        ic2[c] = flushed (s2[c]);
    }
}

void TrackCutFilter::reset() noexcept
{
    ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0;
    initialised = false;
}

void RumbleHighPass::setMode (double sampleRate, int newMode) noexcept
{
    if (newMode == mode && std::abs (sampleRate - rate) < 1e-6)
        return;

    const int previous = mode;
    rate = sampleRate;
    mode = newMode;

    if (newMode == 0 || sampleRate <= 0.0)
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        corner = 0.0;
        reset();
        return;
    }

    // Coming from off, the filter starts from silence. A change between two active modes keeps the
    // state, so the signal runs on under the new coefficients.
    if (previous == 0)
        reset();

    // Modes other than 0 and 2 get the 80 Hz corner.
    corner = std::min (newMode == 2 ? 120.0 : 80.0, 0.45 * sampleRate);
    const double w = 2.0 * juce::MathConstants<double>::pi * corner / sampleRate;
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double norm = 1.0 + alpha;
    const double cosW = std::cos (w);
    b0 = b2 = (1.0 + cosW) / 2.0 / norm;
    b1 = -(1.0 + cosW) / norm;
    a1 = -2.0 * cosW / norm;
    a2 = (1.0 - alpha) / norm;
}

void RumbleHighPass::process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate, int newMode) noexcept
{
    setMode (sampleRate, newMode);
    if (newMode == 0 || sampleRate <= 0.0 || numSamples <= 0)
        return;

    const int n = std::min (numSamples, buffer.getNumSamples());
    const int channels = std::min (2, buffer.getNumChannels());
    float* data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    double s1[2] = { z1[0], z1[1] }, s2[2] = { z2[0], z2[1] };
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = data[c][i];
            const double y = b0 * x + s1[c];
            // Transposed direct form II: this line needs the old s2, so it must run before s2 is
            // overwritten.
            s1[c] = b1 * x - a1 * y + s2[c];
            s2[c] = b2 * x - a2 * y;
            data[c][i] = (float) y;
        }

    // A non-finite input would otherwise keep the track silent until the next reset.
    for (int c = 0; c < channels; ++c)
    {
        z1[c] = flushed (s1[c]);
        z2[c] = flushed (s2[c]);
    }
}

void RumbleHighPass::reset() noexcept
{
    z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
}
} // namespace hxv
