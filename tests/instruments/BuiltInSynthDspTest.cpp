#include "instruments/BuiltInSynthDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// The four-lane tanh must give what the one-sample tanh gives, in every lane, over the Pade range,
// the exponential range, the saturated range and at their borders.
TEST (BuiltInSynthDsp, LaneTanhGivesTheOneSampleTanhInEveryLane)
{
    using hxv::synthdsp::FloatLanes;
    float largest = 0.0f;

    for (int step = -2400; step <= 2400; step += 4)
    {
        const float values[4] = { (float) step * 0.005f, (float) (step + 1) * 0.005f, -2.5f + (float) step * 1.0e-6f,
                                  9.0f - (float) step * 1.0e-6f };
        FloatLanes in;
        std::memcpy (&in, values, sizeof (in));
        const auto out = hxv::synthdsp::tanhLanes (in);

        for (int k = 0; k < 4; ++k)
        {
            const auto expected = hxv::synthdsp::tanhOf (values[k]);
            largest = std::max (largest, std::abs (out[k] - expected));
            ASSERT_NEAR (out[k], expected, 1.0e-7f) << "at " << values[k];
            ASSERT_NEAR (out[k], std::tanh (values[k]), 2.0e-6f) << "at " << values[k];
        }
    }

    EXPECT_LT (largest, 1.0e-7f);

    const FloatLanes extremes = { 1.0e30f, -1.0e30f, 0.0f, -0.0f };
    const auto out = hxv::synthdsp::tanhLanes (extremes);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[1], -1.0f);
    EXPECT_EQ (out[2], 0.0f);
    EXPECT_EQ (out[3], 0.0f);
}

// Where all four lanes are in the Pade range the lane tanh returns early; it must still give the
// one-sample figures there, and at the border where one lane leaves the range.
TEST (BuiltInSynthDsp, LaneTanhGivesTheSameFiguresWhenEveryLaneIsInThePadeRange)
{
    using hxv::synthdsp::FloatLanes;

    for (int step = -2499; step <= 2499; step += 3)
    {
        const auto x = (float) step * 0.001f;
        const float cases[][4] = { { x, -x, 0.5f * x, 2.4999f },
                                   { x, -2.4999f, 0.0f, -0.0f },
                                   { x, 2.5f, -x, 0.1f },        // one lane on the border
                                   { x, x * 0.7f, -2.5001f, x } }; // one lane just past it

        for (const auto& values : cases)
        {
            FloatLanes in;
            std::memcpy (&in, values, sizeof (in));
            const auto out = hxv::synthdsp::tanhLanes (in);

            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR (out[k], hxv::synthdsp::tanhOf (values[k]), 1.0e-7f) << "at " << values[k];
        }
    }
}

// The eight-lane tanh takes all eight in the Pade form when every lane is in its range, and the four-lane
// tanh's own figures otherwise: its bits must be those of the four-lane tanh in every lane, with every
// lane in range, and with any one lane on the border or past it, in the exponential or saturated range.
TEST (BuiltInSynthDsp, EightLaneTanhGivesTheFourLaneTanhsBitsInEveryLane)
{
    using hxv::synthdsp::FloatLanes;
    using hxv::synthdsp::FloatLanes8;
    const float outliers[] = { 0.0f, 2.5f, -2.5f, -2.5001f, 2.5001f, 5.0f, -9.5f, 1.0e30f }; // 0: none

    for (int step = -2499; step <= 2499; step += 7)
    {
        const auto x = (float) step * 0.001f;

        for (const auto outlier : outliers)
        {
            for (int lane = 0; lane < 8; ++lane)
            {
                float values[8] = { x, -x, 0.5f * x, 2.4999f, -2.4999f, 0.0f, -0.0f, x * 0.3f };

                if (outlier != 0.0f)
                    values[lane] = outlier;

                FloatLanes8 out;
                std::memcpy (&out, values, sizeof (out));
                hxv::synthdsp::tanhInPlace (out);

                for (int half = 0; half < 2; ++half)
                {
                    FloatLanes four;
                    std::memcpy (&four, values + 4 * half, sizeof (four));
                    const auto expected = hxv::synthdsp::tanhLanes (four);

                    for (int k = 0; k < 4; ++k)
                    {
                        const auto got = out[4 * half + k], want = expected[k];
                        ASSERT_EQ (std::memcmp (&got, &want, sizeof (got)), 0)
                            << "at " << values[4 * half + k] << ": " << got << " against " << want;
                    }
                }
            }
        }
    }
}

// The four-lane sine stands in for the table sine in the FM voices: it must match std::sin and the
// table within their error in every lane, over whole and negative cycles, the reduction borders
// (quarter and half cycles) and the phases far from zero that a deep modulation index reaches.
TEST (BuiltInSynthDsp, LaneSineGivesTheTableSineInEveryLane)
{
    const double borders[] = { 0.0, 0.25, 0.5, 0.75, 1.0, -0.25, -0.5, -1.0, 1.0e-12, 0.2499999, 0.2500001, 123.375 };
    std::vector<double> phases (std::begin (borders), std::end (borders));

    for (int step = -4000; step <= 4000; ++step)
        phases.push_back (step * 0.0011731);

    while (phases.size() % 8 != 0)
        phases.push_back (0.125);

    for (size_t i = 0; i < phases.size(); i += 8)
    {
        float out[8];
        hxv::synthdsp::sin2PiLanes (phases.data() + i, out);

        for (int k = 0; k < 8; ++k)
        {
            const auto phase = phases[i + (size_t) k];
            ASSERT_NEAR (out[k], std::sin (hxv::synthdsp::twoPi * phase), 2.0e-7) << "at " << phase;
            ASSERT_NEAR (out[k], hxv::synthdsp::sin2Pi (phase), 1.5e-6) << "at " << phase;
            ASSERT_LE (std::abs (out[k]), 1.0f) << "at " << phase;
        }
    }
}
