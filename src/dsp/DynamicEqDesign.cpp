/*
 * Turns band settings into biquad coefficients and works out the level those coefficients give at
 * a chosen frequency. The audio path and the drawn curve both go through designBiquad, so they
 * follow the same formulas and limits. designDetector picks the filter a dynamic band listens
 * through, and getResponseDb adds the enabled bands in dB because they run in series.
 */
#include "dsp/DynamicEq.h"

#include <cmath>
#include <complex>

// Filter design and the response curve of the playback equaliser. Design runs on the audio
// thread when a band changes and on the message thread for the drawn curve; it is pure.

namespace hxv
{
namespace
{
double designRate (double sampleRate) noexcept
{
    return sampleRate > 8000.0 ? sampleRate : 44100.0;
}

// Keeps the design frequency below half the sample rate. At 32000 Hz the cap is 14720, so a shelf
// set to 16000 is designed there; at 44100 Hz and above the 20000 limit takes over.
double designFrequency (double hz, double fs) noexcept
{
    return juce::jlimit (20.0, juce::jmin (juce::jmax (0.46 * fs, 1000.0), 20000.0), hz);
}

// Divides by a0 in double and narrows to float last. If a0 is practically zero, the default
// coefficients come back, which pass the signal unchanged.
BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    BiquadCoefficients c;
    if (std::abs (a0) < 1.0e-12)
        return c;

    c.b0 = (float) (b0 / a0);
    c.b1 = (float) (b1 / a0);
    c.b2 = (float) (b2 / a0);
    c.a1 = (float) (a1 / a0);
    c.a2 = (float) (a2 / a0);
    return c;
}

} // namespace

BiquadCoefficients DynamicEq::designBiquad (int type, double sampleRate, double hz, double gainDb, double q)
{
    const double fs = designRate (sampleRate);
    const double f = designFrequency (hz, fs);
    const double w0 = juce::MathConstants<double>::twoPi * f / fs;
    const double c = std::cos (w0);
    const double s = std::sin (w0);
    const double g = juce::jlimit (-24.0, 24.0, gainDb);
    // The square root of the linear gain, since the bell applies it once in the numerator and once
    // in the denominator. For 6 dB it is about 1.413, and its square, about 1.995, is the gain at
    // the centre.
    const double A = std::pow (10.0, g / 40.0);
    const double qc = juce::jlimit (0.25, 12.0, q);
    const double alpha = s / (2.0 * qc);
    const double slope = juce::jmin (qc, 2.0);
    // For shelves q acts as a slope, capped at 2. The floor keeps the root real: at slope 2 and 24
    // dB the expression is about -0.12, while at 18 dB it is still about 0.41.
    const double shelfAlpha = s / 2.0 * std::sqrt (juce::jmax (0.01, (1.0 / slope - 1.0) * (A + 1.0 / A) + 2.0));
    const double twoRootAAlpha = 2.0 * std::sqrt (A) * shelfAlpha;

    // With no gain a shelf or bell is exactly the identity, free of rounding. Pass filters are
    // excluded because they ignore the gain; designDetector relies on that when it passes 0.
    if (DynamicEqBand::isGainType (type) && std::abs (g) < 0.0001)
        return {};

    switch (type)
    {
        case DynamicEqBand::lowShelf:
            return normalise (A * ((A + 1.0) - (A - 1.0) * c + twoRootAAlpha),
                              2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                              A * ((A + 1.0) - (A - 1.0) * c - twoRootAAlpha),
                              (A + 1.0) + (A - 1.0) * c + twoRootAAlpha,
                              -2.0 * ((A - 1.0) + (A + 1.0) * c),
                              (A + 1.0) + (A - 1.0) * c - twoRootAAlpha);
        case DynamicEqBand::bell:
            return normalise (1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A,
                              1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
        case DynamicEqBand::highShelf:
            return normalise (A * ((A + 1.0) + (A - 1.0) * c + twoRootAAlpha),
                              -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                              A * ((A + 1.0) + (A - 1.0) * c - twoRootAAlpha),
                              (A + 1.0) - (A - 1.0) * c + twoRootAAlpha,
                              2.0 * ((A - 1.0) - (A + 1.0) * c),
                              (A + 1.0) - (A - 1.0) * c - twoRootAAlpha);
        case DynamicEqBand::highPass:
            return normalise ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case DynamicEqBand::lowPass:
            return normalise ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        default:
            return {};
    }
}

// Chooses what a band listens to: a low shelf hears what lies below its frequency, a high shelf
// what lies above, and other types a band around it. Shelf detectors use a fixed q, so the band's
// own q does not alter them.
BiquadCoefficients DynamicEq::designDetector (int type, double sampleRate, double hz, double q)
{
    if (type == DynamicEqBand::lowShelf)
        return designBiquad (DynamicEqBand::lowPass, sampleRate, hz, 0.0, 0.707);
    if (type == DynamicEqBand::highShelf)
        return designBiquad (DynamicEqBand::highPass, sampleRate, hz, 0.0, 0.707);

    // Band-pass with a constant 0 dB peak, so the detector reads the band's own level.
    const double fs = designRate (sampleRate);
    const double f = designFrequency (hz, fs);
    const double w0 = juce::MathConstants<double>::twoPi * f / fs;
    const double c = std::cos (w0);
    // Narrower limits than the band's own q: a band at 0.3 listens with 0.7, and one at 10 listens
    // with 8.
    const double alpha = std::sin (w0) / (2.0 * juce::jlimit (0.7, 8.0, q));
    const double g = 1.0 / (1.0 + alpha);

    BiquadCoefficients d;
    d.b0 = (float) (alpha * g);
    d.b1 = 0.0f;
    d.b2 = (float) (-alpha * g);
    d.a1 = (float) (-2.0 * c * g);
    d.a2 = (float) ((1.0 - alpha) * g);
    return d;
}

// Evaluates the transfer function on the unit circle for one band, without looking at its enabled
// flag; both callers check that first.
float DynamicEq::bandResponseDb (const BandSlot& slot, float hz, bool includeDynamic) const
{
    const auto band = readBand (slot);
    float gain = band.gainDb;
    // Uses the metered gain of the latest processed block, so the curve moves with the audio. The
    // limit below matches the one in processDynamicBand.
    if (includeDynamic && band.dynamic)
        gain += slot.dynamicGainDb.load (std::memory_order_relaxed);
    gain = juce::jlimit (-18.0f, 18.0f, gain);

    const double fs = designRate (sampleRate.load (std::memory_order_relaxed));
    const auto c = designBiquad (band.type, fs, band.frequencyHz, gain, band.q);
    const double f = juce::jlimit (10.0, 0.49 * fs, (double) hz);
    const double w = juce::MathConstants<double>::twoPi * f / fs;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = std::polar (1.0, -2.0 * w);
    const auto num = (double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2;
    const auto den = 1.0 + (double) c.a1 * z1 + (double) c.a2 * z2;
    // This is a squared magnitude, hence the factor 10 and not 20: a value of 4 gives about 6 dB.
    // The floors avoid a division by zero and hold the result at -180 dB or above.
    const double h2 = juce::jmax (1.0e-18, std::norm (num) / juce::jmax (1.0e-18, std::norm (den)));
    return (float) (10.0 * std::log10 (h2));
}

// A disabled band or a bad index reads as flat. Bypass is not considered here, only in
// getResponseDb.
float DynamicEq::getBandResponseDb (int index, float hz, bool includeDynamic) const
{
    if (! isValidIndex (index) || ! bands[(size_t) index].enabled.load (std::memory_order_relaxed))
        return 0.0f;
    return bandResponseDb (bands[(size_t) index], hz, includeDynamic);
}

float DynamicEq::getResponseDb (float hz, bool includeDynamic, bool ignoreBypass) const
{
    if (isBypassed() && ! ignoreBypass)
        return 0.0f;

    float sum = 0.0f;
    for (const auto& s : bands)
        if (s.enabled.load (std::memory_order_relaxed))
            sum += bandResponseDb (s, hz, includeDynamic);
    return sum;
}
} // namespace hxv
