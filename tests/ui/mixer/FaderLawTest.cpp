/*
 * Checks the conversions between fader position, linear gain and decibels against fixed points,
 * then the text and meter values derived from gain. Position 0.75 is unity gain, position 1.0 is
 * +12 dB (gain 3.981), and position 0 is silence. Input outside the range or not finite must still
 * give a usable result.
 */
#include "ui/mixer/FaderLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();
} // namespace

TEST (FaderLaw, PositionsAndGainsMapBothWays)
{
    struct Case
    {
        float position, gain, tolerance;
    };

    // A tolerance of 0 demands the exact value, as at silence, unity and the top. Positions 0.02
    // and 0.01 give 0.001 and 0.0005, so halving the position there halves the gain.
    const Case cases[] = { { 0.75f, 1.0f, 0.0f },        { 0.02f, 0.001f, 1.0e-7f },   { 0.01f, 0.0005f, 1.0e-8f },
                           { 1.0f, 3.9810717f, 0.0f },   { 0.5f, 0.0938864f, 1.0e-6f }, { 0.0f, 0.0f, 0.0f },
                           { 0.875f, 1.9952623f, 1.0e-5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_NEAR (UI::faderPositionToGain (c.position), c.gain, c.tolerance);
        EXPECT_NEAR (UI::gainToFaderPosition (UI::faderPositionToGain (c.position)), c.position, 1.0e-5f);
    }

    // Unity is exact both ways, not merely close.
    EXPECT_EQ (UI::faderPositionToGain (0.75f), 1.0f);
    EXPECT_EQ (UI::gainToFaderPosition (1.0f), 0.75f);
    EXPECT_NEAR (UI::gainToFaderPosition (0.5f), 0.676749f, 1.0e-5f);
    EXPECT_NEAR (UI::gainToFaderPosition (2.0f), 0.875429f, 1.0e-5f);
}

TEST (FaderLaw, OutOfRangeAndNonFiniteInputStaysInsideTheTravel)
{
    struct Case
    {
        float input, position, gain;
    };

    // Input used both as a position and as a gain.
    const Case cases[] = { { notANumber, 0.0f, 0.0f }, { infinite, 0.0f, 0.0f }, { -infinite, 0.0f, 0.0f }, { -0.3f, 0.0f, 0.0f },
                           { 4.5f, 1.0f, 3.9810717f }, { 10.0f, 1.0f, 3.9810717f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (UI::gainToFaderPosition (c.input), c.position);
        EXPECT_EQ (UI::faderPositionToGain (c.input), c.gain);
    }

    // -100 dB gives exact silence, not the 0.00001 that the plain formula would return, and +30 dB
    // is held at +12 dB.
    EXPECT_EQ (UI::faderDbToGain (-100.0f), 0.0f);
    EXPECT_EQ (UI::faderDbToGain (30.0f), 3.9810717f);
    EXPECT_EQ (UI::faderDbToGain (0.0f), 1.0f);
    EXPECT_NEAR (UI::faderDbToGain (-6.0f), 0.5011872f, 1.0e-6f);
}

TEST (FaderLaw, DecibelPositionsMatchTheGainCurve)
{
    for (const float db : { -90.0f, -72.0f, -60.0f, -48.0f, -24.0f, -6.0f, 0.0f, 3.0f, 6.0f, 12.0f })
    {
        SCOPED_TRACE (db);
        // Two routes to one position, straight from decibels and by way of gain, must agree, or a
        // scale drawn in decibels would drift from the fader.
        EXPECT_NEAR (UI::dbToFaderPosition (db), UI::gainToFaderPosition (UI::faderDbToGain (db)), 1.0e-5f);
    }

    EXPECT_EQ (UI::dbToFaderPosition (-100.0f), 0.0f);
    EXPECT_EQ (UI::dbToFaderPosition (0.0f), 0.75f);
    EXPECT_EQ (UI::dbToFaderPosition (12.0f), 1.0f);
    EXPECT_EQ (UI::dbToFaderPosition (notANumber), 0.0f);
}

TEST (FaderLaw, DecibelTextAndMeterFraction)
{
    struct Case
    {
        float gain;
        const char* text;
    };

    // Gain 0.9972 is about -0.02 dB and must read "0.0 dB" without a minus sign. Gain 0.0001 is
    // -80 dB and already reads "-inf", while 0.001 still reads -60.0 dB.
    const Case cases[] = { { 0.5f, "-6.0 dB" },   { 10.0f, "+12.0 dB" }, { 0.9972f, "0.0 dB" }, { 0.00005f, "-inf" },
                           { 0.0001f, "-inf" },   { notANumber, "-inf" },       { infinite, "-inf" },       { 1.0f, "0.0 dB" },
                           { 2.0f, "+6.0 dB" },   { 0.001f, "-60.0 dB" } };

    for (const auto& c : cases)
        EXPECT_EQ (UI::formatGainAsDecibels (c.gain), juce::String (c.text)) << c.gain;

    // The meter covers -60 to 0 dB linearly in decibels. Gain 0.1 is -20 dB, which lies 40 dB
    // above the bottom: 40 / 60.
    const std::pair<float, float> fractions[] = { { 1.0f, 1.0f },  { 4.0f, 1.0f }, { 0.001f, 0.0f },
                                                  { 0.0001f, 0.0f }, { notANumber, 0.0f }, { 0.1f, 40.0f / 60.0f } };

    for (auto [gain, fraction] : fractions)
        EXPECT_NEAR (UI::gainToMeterFraction (gain), fraction, 1.0e-5f) << gain;
}
