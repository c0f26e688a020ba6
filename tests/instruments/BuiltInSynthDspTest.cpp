#include "instruments/BuiltInSynthDsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
