#include "dsp/MixLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// The limits every gain, pan and send is kept to, in the project, the views, the agent and the
// engine alike: values outside come back at the nearest edge, and a value that is no number gives
// the caller's fallback.
TEST (MixLimits, EachLimitKeepsItsRangeAndNonFiniteValuesGiveTheFallback)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    const struct
    {
        const char* name;
        std::function<float (float, float)> limit;
        float input, fallback, expected;
    } cases[] = {
        { "gain inside", Audio::limitMixGain, 1.5f, 0.8f, 1.5f },
        { "gain above +12 dB", Audio::limitMixGain, 9.0f, 0.8f, Audio::maxMixGain },
        { "gain below silence", Audio::limitMixGain, -1.0f, 0.8f, 0.0f },
        { "gain NaN", Audio::limitMixGain, nan, 0.8f, 0.8f },
        { "gain infinite", Audio::limitMixGain, inf, 0.8f, 0.8f },
        { "pan inside", Audio::limitPan, -0.25f, 0.0f, -0.25f },
        { "pan past the right", Audio::limitPan, 1.5f, 0.0f, 1.0f },
        { "pan past the left", Audio::limitPan, -3.0f, 0.0f, -1.0f },
        { "pan NaN", Audio::limitPan, nan, 0.3f, 0.3f },
        { "send inside", Audio::limitSendLevel, 0.6f, 0.0f, 0.6f },
        { "send above full", Audio::limitSendLevel, 1.4f, 0.0f, 1.0f },
        { "send below none", Audio::limitSendLevel, -0.5f, 0.0f, 0.0f },
        { "send infinite", Audio::limitSendLevel, -inf, 0.2f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.limit (c.input, c.fallback), c.expected);
    }

    EXPECT_NEAR (Audio::maxMixGain, 3.9810717f, 1.0e-7f) << "+12 dB";
}
