/*
 * Checks the delay through its sample count and through where an impulse comes out again. Each
 * test sets the time and levels, prepares the line, renders in place and looks at exact positions
 * in the buffer. Because the line keeps its contents between blocks, the same echoes have to
 * appear whatever the block size.
 */
#include "ProcessorTestSupport.h"

#include "dsp/DelayProcessor.h"

#include <gtest/gtest.h>

TEST (DelayProcessor, DelayInSamplesFollowsTimeAndRate)
{
    struct Case
    {
        double sampleRate;
        float timeMs;
        float expectedSamples;
    };

    // The delay is rate * ms / 1000, held to one sample less than two seconds: 2000 ms at 44100 Hz
    // would be 88200 and becomes 88199. 1999.99 ms at 96000 Hz is 191999.04 and meets the same
    // limit at 191999.
    const Case cases[] = {
        { 44100.0, 2000.0f, 88199.0f },
        { 44100.0, 1.0f, 44.1f },
        { 44100.0, 100.0f, 4410.0f },
        { 48000.0, 2000.0f, 95999.0f },
        { 48000.0, 250.0f, 12000.0f },
        { 8000.0, 0.1f, 8.0f },      // 0.1 ms is stored as 1 ms
        { 0.0, 2000.0f, 88199.0f },  // no rate counts as 44100 Hz
        { 96000.0, 1999.99f, 191999.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.timeMs) + " ms");
        Audio::DelayProcessor delay;
        delay.setParameter ("time_ms", c.timeMs);
        delay.prepareToPlay (c.sampleRate, 512);
        EXPECT_NEAR (delay.getDelayInSamples(), c.expectedSamples, 1e-3);
    }
}

TEST (DelayProcessor, ImpulseRepeatsAtEachPeriodScaledByFeedback)
{
    struct Case
    {
        float feedback;
        int blockSize;
    };

    // The period is 4410 samples. Blocks of 441 put each repeat on the first sample of a block,
    // while 512 and 100 put repeats inside one.
    for (auto c : { Case { 0.5f, 512 }, Case { 0.5f, 1 }, Case { 0.5f, 441 }, Case { 0.95f, 100 } })
    {
        SCOPED_TRACE (juce::String (c.feedback) + " / " + juce::String (c.blockSize));
        Audio::DelayProcessor delay;
        delay.setParameter ("time_ms", 100.0f);
        delay.setParameter ("feedback", c.feedback);
        delay.setParameter ("dry", 0.0f);
        delay.setParameter ("wet", 1.0f);
        delay.prepareToPlay (44100.0, 512);

        auto buffer = dsptest::makeImpulse (2, 4410 * 5);
        dsptest::render (delay, buffer, c.blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            float expected = 1.0f;

            // The first repeat comes out at full level and feedback scales only those after it:
            // with 0.5 they are 1, 0.5, 0.25 and 0.125.
            for (int repeat = 1; repeat < 5; ++repeat)
            {
                EXPECT_NEAR (buffer.getSample (ch, 4410 * repeat), expected, 1e-6) << "repeat " << repeat;
                // The period is a whole number of samples, so no part of the impulse may spread to
                // its neighbours.
                EXPECT_NEAR (buffer.getSample (ch, 4410 * repeat - 1), 0.0f, 1e-9);
                EXPECT_NEAR (buffer.getSample (ch, 4410 * repeat + 1), 0.0f, 1e-9);
                expected *= c.feedback;
            }

            EXPECT_EQ (buffer.getSample (ch, 0), 0.0f);
            EXPECT_NEAR (dsptest::peak (buffer, ch, 1, 4410), 0.0, 1e-9);
        }
    }
}

TEST (DelayProcessor, DryPathAndTimeChangeWithoutReprepare)
{
    Audio::DelayProcessor delay;
    delay.setParameter ("time_ms", 10.0f);
    delay.setParameter ("mix", 1.0f); // wet 1, dry 0.5
    delay.setParameter ("feedback", 0.0f);
    delay.prepareToPlay (48000.0, 256);

    auto first = dsptest::makeImpulse (1, 2048);
    dsptest::render (delay, first, 256);
    EXPECT_FLOAT_EQ (first.getSample (0, 0), 0.5f);
    // 10 ms at 48000 Hz is 480 samples.
    EXPECT_FLOAT_EQ (first.getSample (0, 480), 1.0f);

    delay.reset();
    // No prepareToPlay follows, so the new time has to work on the line as already prepared: 20 ms
    // is 960 samples.
    delay.setParameter ("time", 20.0f);
    auto second = dsptest::makeImpulse (1, 2048);
    dsptest::render (delay, second, 256);
    EXPECT_FLOAT_EQ (second.getSample (0, 960), 1.0f);
    // The range takes in sample 480, where an echo at the old time would land.
    EXPECT_NEAR (dsptest::peak (second, 0, 1, 960), 0.0, 1e-9);
}

TEST (DelayProcessor, NonFiniteInputNeverEntersTheLine)
{
    Audio::DelayProcessor delay;
    delay.setParameter ("time_ms", 1.0f);
    delay.setParameter ("feedback", 0.9f);
    delay.prepareToPlay (44100.0, 64);

    auto buffer = dsptest::makeNoise (2, 4096, 0.5f);
    // With feedback a single NaN or infinity written to the line would come round again on every
    // pass and never fade.
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    dsptest::render (delay, buffer, 64);
    EXPECT_TRUE (dsptest::allFinite (buffer));
    // The level near the end shows that the delay still plays and did not fall silent to stay
    // finite.
    EXPECT_GT (dsptest::rms (buffer, 0, 3000, 4096), 0.1);
}
