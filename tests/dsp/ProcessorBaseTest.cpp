/*
 * Places one special value in an otherwise silent stereo buffer and checks that the scan finds it
 * and the clearing call removes it. Trying each position in several lengths covers both the vector
 * loop and its tail.
 */
#include "dsp/ProcessorBase.h"

#include <gtest/gtest.h>

#include <limits>

TEST (ProcessorBase, NonFiniteSamplesAreFoundAndClearedAtEveryPosition)
{
    // The scan tests bits a vector at a time, so every position of short and odd lengths
    // (the loop's tail) is tried, with each kind of non-finite value and with the largest
    // finite ones, which it must leave alone.
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN() };
    // In IEEE floats a non-finite value has all exponent bits set. The largest finite value is one
    // exponent step below that, and the smallest denormal has none of them set, so these sit at
    // the ends of the finite range.
    const float finite[] = { std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min(), 0.0f };

    for (int length : { 1, 3, 4, 5, 8, 17, 33 })
    {
        for (int position = 0; position < length; ++position)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE (juce::String (length) + " samples, position " + juce::String (position) + ", channel "
                              + juce::String (channel));
                juce::AudioBuffer<float> buffer (2, length);

                for (float value : finite)
                {
                    buffer.clear();
                    buffer.setSample (channel, position, value);
                    EXPECT_FALSE (Audio::ProcessorBase::containsNonFinite (buffer, 2));
                    // The return value tells whether anything was replaced, so finite input gives
                    // false and keeps its value.
                    EXPECT_FALSE (Audio::ProcessorBase::clearNonFinite (buffer, 2));
                    EXPECT_EQ (buffer.getSample (channel, position), value);
                }

                for (float value : nonFinite)
                {
                    buffer.clear();
                    buffer.setSample (channel, position, value);
                    EXPECT_TRUE (Audio::ProcessorBase::containsNonFinite (buffer, 2));
                    // The second argument limits how many channels are scanned: with 1, a bad
                    // sample in channel 1 goes unreported.
                    EXPECT_EQ (Audio::ProcessorBase::containsNonFinite (buffer, 1), channel == 0);
                    EXPECT_TRUE (Audio::ProcessorBase::clearNonFinite (buffer, 2));
                    EXPECT_EQ (buffer.getSample (channel, position), 0.0f);
                    EXPECT_FALSE (Audio::ProcessorBase::containsNonFinite (buffer, 2));
                }
            }
        }
    }
}
