/*
 * Checks the filter primitives directly, one double at a time, against exact values, a second
 * section or a closed formula. A section holds one set of coefficients and separate z1 and z2
 * state for two channels, so copying it copies both the design and the running state, and several
 * checks use such a copy as the reference.
 */
#include "dsp/Biquad.h"
#include "dsp/OnePole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST (Biquad, NewSectionPassesAudioAndZerosDecayToExactZero)
{
    Audio::Biquad section;
    EXPECT_EQ (section.process (0, 0.75), 0.75);
    EXPECT_EQ (section.process (1, -0.25), -0.25);

    section.setLowPass (48000.0, 1000.0);

    for (int i = 0; i < 100; ++i)
        section.process (0, std::sin (i * 0.3));

    // Feedback alone would shrink the state towards tiny values, and the checks below ask for
    // exactly 0, so the section has to flush them.
    for (int i = 0; i < 20000; ++i)
        section.process (0, 0.0);

    EXPECT_EQ (section.z1[0], 0.0);
    EXPECT_EQ (section.z2[0], 0.0);
}

TEST (Biquad, HighPassDesignFrequencyIsLimited)
{
    // A design at f has K = tan(pi f / rate); compare against designs at the limited frequencies.
    struct Case
    {
        double sampleRate, requested, designed;
    };

    // Requests are held between 20 Hz and 0.45 of the rate: 0.45 * 48000 = 21600. A rate of 0
    // counts as 44100, which gives 0.45 * 44100 = 19845.
    const Case cases[] = { { 48000.0, 10.0, 20.0 }, { 48000.0, 30000.0, 21600.0 }, { 0.0, 30000.0, 19845.0 }, { 48000.0, 1000.0, 1000.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        Audio::Biquad requested, reference;
        requested.setHighPass (c.sampleRate, c.requested);
        reference.setLowPass (c.sampleRate > 0.0 ? c.sampleRate : 44100.0, c.designed);
        // Both share the denominator, so a1 and a2 match exactly when the frequencies do.
        EXPECT_NEAR (requested.a1, reference.a1, 1e-12);
        EXPECT_NEAR (requested.a2, reference.a2, 1e-12);
        // The sum of the b coefficients is the numerator at 0 Hz, so a high pass needs it to be 0.
        EXPECT_NEAR (requested.b0 + requested.b1 + requested.b2, 0.0, 1e-12); // no DC
    }
}

TEST (Biquad, GuardedProcessRecoversFromNonFiniteValues)
{
    Audio::Biquad section;
    section.setLowPass (44100.0, 500.0);
    section.process (0, 1.0);

    // The copy holds the same state, so feeding it 0 shows what the guarded call must return for a
    // NaN input.
    auto copy = section;
    EXPECT_EQ (section.processGuarded (0, std::numeric_limits<double>::quiet_NaN()), copy.process (0, 0.0));

    // Here the state is bad and the input is fine: the call returns 0 and clears both values of
    // that channel, so the next call starts from rest.
    section.z1[1] = std::numeric_limits<double>::infinity();
    EXPECT_EQ (section.processGuarded (1, 0.5), 0.0);
    EXPECT_EQ (section.z1[1], 0.0);
    EXPECT_EQ (section.z2[1], 0.0);
    EXPECT_TRUE (std::isfinite (section.processGuarded (1, 0.5)));
}

TEST (OnePole, CoefficientMatchesTheTimeConstant)
{
    // 0.01 s at 48000 Hz is 480 samples. A rate of 0 falls back to 44100, giving 441, and a time
    // of 0 is raised to 0.00001 s, which is 0.48 samples and avoids a division by zero.
    EXPECT_NEAR (Audio::onePoleCoefficient (0.01, 48000.0), 1.0 - std::exp (-1.0 / 480.0), 1e-7);
    EXPECT_NEAR (Audio::onePoleCoefficient (0.01, 0.0), 1.0 - std::exp (-1.0 / 441.0), 1e-7);
    EXPECT_NEAR (Audio::onePoleCoefficient (0.0, 48000.0), 1.0 - std::exp (-1.0 / 0.48), 1e-7);
}

TEST (Biquad, RunMatchesSampleBySampleProcessing)
{
    // Mono and stereo runs against process on each sample, through a tail of zeros so that the
    // flush of tiny state values to exact 0 is part of it.
    for (bool stereo : { false, true })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        Audio::Biquad run, single;
        run.setLowPass (48000.0, 3000.0);
        single = run;

        std::vector<double> left (30000, 0.0), right (30000, 0.0);

        for (int i = 0; i < 500; ++i)
        {
            left[(size_t) i] = std::sin (i * 0.05);
            right[(size_t) i] = std::cos (i * 0.11) * 0.3;
        }

        auto expectedLeft = left, expectedRight = right;

        for (size_t i = 0; i < left.size(); ++i)
        {
            expectedLeft[i] = single.process (0, expectedLeft[i]);

            if (stereo)
                expectedRight[i] = single.process (1, expectedRight[i]);
        }

        // 997 does not divide 30000, so there are 30 full runs and a last one of 90 samples, and
        // the state has to carry over from one run to the next.
        for (size_t start = 0; start < left.size(); start += 997)
        {
            const int n = (int) std::min<size_t> (997, left.size() - start);
            run.processRun (left.data() + start, stereo ? right.data() + start : nullptr, n);
        }

        EXPECT_EQ (left, expectedLeft);
        // In mono the right pointer is null, so both right vectors still hold the source signal.
        EXPECT_EQ (right, expectedRight);
        EXPECT_TRUE (run.isAtRest());
        EXPECT_EQ (run.z1[0], single.z1[0]);
        EXPECT_EQ (run.z2[1], single.z2[1]);
    }
}
