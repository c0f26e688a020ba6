/*
 * Sweeps curve functions against standard-library results and keeps only the worst relative error
 * of each sweep, so a single bad point is enough to fail. The first test runs a table of
 * double-precision curves through one shared loop. The second handles decibels in float, where the
 * cut to silence and unity gain must be exact, not merely close.
 */
#include "instruments/SoundFontCurves.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

using namespace hxv;

namespace
{
// Divides by the exact value, so callers must keep zero away from it: the sweep below skips the
// tangent at x = 0 for this reason.
double relativeError (double value, double exact) { return std::abs (value - exact) / std::abs (exact); }
} // namespace

TEST (SoundFontCurves, MatchTheLibraryFunctionsToAFewPartsInTenToTheFifteen)
{
    struct Case
    {
        const char* name;
        double from, to, tolerance;
        double (*curve) (double);
        double (*exact) (double);
    };
    const Case cases[] = {
        { "exp2", -40.0, 40.0, 4e-15, [] (double x) { return SoundFontCurves::exp2 (x); },
          [] (double x) { return std::exp2 (x); } },
        { "cents to ratio", -14400.0, 14400.0, 4e-15, [] (double c) { return SoundFontCurves::centsToRatio (c); },
          [] (double c) { return std::pow (2.0, c / 1200.0); } },
        { "tan", 0.0, 0.499 * juce::MathConstants<double>::pi, 4e-15, [] (double x) { return SoundFontCurves::tan (x); },
          [] (double x) { return std::tan (x); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double worst = 0.0;
        constexpr int steps = 100003; // not a multiple of any table step
        // Runs up to and including steps, so both ends of the range are tested.
        for (int i = 0; i <= steps; ++i)
        {
            const double x = c.from + (c.to - c.from) * i / steps;
            const double exact = c.exact (x);
            if (exact != 0.0)
                worst = std::max (worst, relativeError (c.curve (x), exact));
        }
        EXPECT_LT (worst, c.tolerance);
    }
}

TEST (SoundFontCurves, DecibelsBecomeGainsAsExactAsAFloatAndSilenceAtMinusOneHundred)
{
    float worst = 0.0f;
    // Starts just above -100 dB because the function returns exactly 0 from there down, while the
    // formula still gives 0.00001, which would count as a relative error of 1.
    for (float db = -99.99f; db <= 24.0f; db += 0.0137f)
        worst = std::max (worst, (float) relativeError (SoundFontCurves::decibelsToGain (db), std::pow (10.0, db / 20.0)));
    EXPECT_LT (worst, 2.0f * std::numeric_limits<float>::epsilon()); // far below 0.001 dB

    for (const float db : { -100.0f, -120.0f, -1.0e9f })
        EXPECT_EQ (SoundFontCurves::decibelsToGain (db), 0.0f) << db;
    EXPECT_EQ (SoundFontCurves::decibelsToGain (0.0f), 1.0f);
}
