/*
 * Runs a two-pole filter over interleaved stereo in place, with one set of coefficients and
 * separate state for left and right. Each call to process at an active brightness first goes
 * through update, which recomputes the coefficients only when the brightness or rate has moved.
 * Brightness 64 doubles as the mark for off, so leaving or reaching it also clears the state.
 */
#include "instruments/SoundFontToneFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace hxv
{
void SoundFontToneFilter::update (int brightness, double sampleRate)
{
    if (sampleRate <= 0 || brightness == 64)
    {
        if (toneBrightness != 64)
            clearState();
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        toneBrightness = 64;
        return;
    }

    // Rates within half a hertz count as equal. After reset or invalidate the stored rate is 0, so
    // an ordinary rate counts as moved.
    const bool rateMoved = std::abs (sampleRate - toneSampleRate) > 0.5;
    if (brightness == toneBrightness && ! rateMoved)
        return;
    // A change between two active settings keeps the state, so the filter runs on through it.
    if (toneBrightness == 64 || rateMoved)
        clearState();

    const double pi = juce::MathConstants<double>::pi;
    double nb0, nb1, nb2, na0, na1, na2;

    if (brightness < 64)
    {
        // 550 Hz at 0 rising to about 13.3 kHz at 63.
        const double fc = juce::jlimit (80.0, juce::jmax (80.0, 0.42 * sampleRate),
                                        550.0 * std::pow (25.454545454545453, brightness / 64.0));
        const double w = 2.0 * pi * fc / sampleRate, cosw = std::cos (w), alpha = std::sin (w) / std::sqrt (2.0);
        nb0 = nb2 = (1.0 - cosw) / 2.0;
        nb1 = 1.0 - cosw;
        na0 = 1.0 + alpha;
        na1 = -2.0 * cosw;
        na2 = 1.0 - alpha;
    }
    else
    {
        // A gentle high shelf, up to +2.5 dB at 127.
        const double fc = juce::jmin (3200.0, 0.42 * sampleRate);
        // At 127 a is 10^(2.5/40), about 1.155; the shelf's gain is a squared, about 1.334 or +2.5
        // dB.
        const double a = std::pow (10.0, ((brightness - 64) / 63.0 * 2.5) / 40.0);
        const double w = 2.0 * pi * fc / sampleRate, cosw = std::cos (w);
        const double beta = 2.0 * std::sqrt (a) * std::sin (w) * 0.7071067811865475;
        nb0 = a * ((a + 1) + (a - 1) * cosw + beta);
        nb1 = -2.0 * a * ((a - 1) + (a + 1) * cosw);
        nb2 = a * ((a + 1) + (a - 1) * cosw - beta);
        na0 = (a + 1) - (a - 1) * cosw + beta;
        na1 = 2.0 * ((a - 1) - (a + 1) * cosw);
        na2 = (a + 1) - (a - 1) * cosw - beta;
        if (std::abs (na0) <= 1e-12)
            na0 = 1.0;
    }

    b0 = (float) (nb0 / na0);
    b1 = (float) (nb1 / na0);
    b2 = (float) (nb2 / na0);
    a1 = (float) (na1 / na0);
    a2 = (float) (na2 / na0);
    toneBrightness = brightness;
    toneSampleRate = sampleRate;
}

void SoundFontToneFilter::process (float* interleaved, int frames, int brightness, double sampleRate)
{
    if (brightness == 64)
    {
        // Comes before the check on frames, so an empty block can also switch the filter off.
        if (toneBrightness != 64)
            update (brightness, sampleRate);
        return;
    }
    if (frames <= 0)
        return;

    update (brightness, sampleRate);

    auto run = [this] (float x, float& z1, float& z2)
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    };

    for (int i = 0; i < frames; ++i)
    {
        interleaved[2 * i] = run (interleaved[2 * i], z1Left, z2Left);
        interleaved[2 * i + 1] = run (interleaved[2 * i + 1], z1Right, z2Right);
    }

    // Cuts a tail decaying into silence to zero before it reaches the subnormal floats, which many
    // processors handle slowly.
    for (auto* z : { &z1Left, &z2Left, &z1Right, &z2Right })
        if (std::abs (*z) < 1e-20f)
            *z = 0.0f;
}

void SoundFontToneFilter::reset()
{
    toneBrightness = 64;
    toneSampleRate = 0.0;
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    clearState();
}

void SoundFontToneFilter::invalidate()
{
    // The brightness stays; the zero rate alone makes update recompute.
    toneSampleRate = 0.0;
    clearState();
}
} // namespace hxv
