/*
 * Feeds known values to the two limiters and compares the results with tables. Buffer clipping is
 * tried on single samples first, then on a stereo ramp to see that the length argument is
 * respected, while the ceiling clip is called directly.
 */
#include "engine/render/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Passes the length -1, which has to reach the buffer's one sample, or 1.0 would return unchanged
// and fail the table.
float softClipOne (float x)
{
    juce::AudioBuffer<float> buffer (1, 1);
    buffer.setSample (0, 0, x);
    hxv::softClipBuffer (buffer, -1);
    return buffer.getSample (0, 0);
}
} // namespace

TEST (SoftClip, MapsTheKneeAndSaturates)
{
    struct Case { float input; float expected; float tolerance; };
    // Zero tolerance demands an exact result: 0.75 is still untouched, 1.0 is already bent to
    // 0.917, and infinities and NaN become silence.
    const Case cases[] = { { 0.75f, 0.75f, 0.0f },     { -0.75f, -0.75f, 0.0f }, { 0.3f, 0.3f, 0.0f },
                           { 1.0f, 0.917f, 0.001f },  { -1.0f, -0.917f, 0.001f }, { 100.0f, 0.945f, 1.0e-4f },
                           { inf, 0.0f, 0.0f },        { -inf, 0.0f, 0.0f },       { notANumber, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_NEAR (softClipOne (c.input), c.expected, c.tolerance);
    }
}

TEST (SoftClip, NeverExceedsItsLimitAndHonoursTheLength)
{
    juce::AudioBuffer<float> buffer (2, 64);

    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, (float) i * 0.5f);
        buffer.setSample (1, i, -(float) i * 0.5f);
    }

    hxv::softClipBuffer (buffer, 32);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            EXPECT_LE (std::abs (buffer.getSample (ch, i)), 0.945f);

    EXPECT_EQ (buffer.getSample (0, 40), 20.0f) << "samples past n are left alone";
}

TEST (CeilingClip, HoldsEverySampleBelowPointNine)
{
    struct Case { float input; float expected; float tolerance; };
    const Case cases[] = { { 0.891f, 0.891f, 0.0f }, { 0.5f, 0.5f, 0.0f },  { -0.2f, -0.2f, 0.0f },
                           { 1.0f, 0.9f, 1.0e-4f },  { -5.0f, -0.9f, 1.0e-6f }, { notANumber, 0.0f, 0.0f },
                           { inf, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_NEAR (hxv::ceilingClip (c.input), c.expected, c.tolerance);
        // The tolerance above would accept 0.90005 for an input of 1.0, so the limit is also
        // checked on its own.
        EXPECT_LE (std::abs (hxv::ceilingClip (c.input)), 0.9f);
    }
}
