/*
 * Tests the timed ramp that moves the engine's master gain from one value to another. The ramp
 * keeps no clock: the caller passes the time in milliseconds to start and to each step, so the
 * tests choose exact moments. A step writes the gain to the engine and returns whether the ramp is
 * still running. The ramp gives up when someone else has moved the gain, and it can also hold a
 * saved gain to put back later.
 */
#include "main/MasterGainRamp.h"

#include "engine/AudioEngine.h"
#include "dsp/MixLimits.h"

#include <gtest/gtest.h>

TEST (MasterGainRamp, SmoothstepOver400ms)
{
    hxv::AudioEngine engine;
    MasterGainRamp ramp;
    engine.getLiveRender().setMasterGain (0.25f);
    ramp.start (0.25f, 1.0f, 1000.0);

    struct Step
    {
        double atMs;
        float gain;
        bool active;
    };
    // Smoothstep is p * p * (3 - 2p). At 1300 ms p is 0.75, which gives 0.84375, so the gain is
    // 0.25 + 0.75 * 0.84375 = 0.8828125. The step at 400 ms writes the target and reports the end.
    const Step steps[] = { { 1000.0, 0.25f, true },
                           { 1200.0, 0.625f, true },
                           { 1300.0, 0.8828125f, true },
                           { 1400.0, 1.0f, false } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.atMs);
        EXPECT_EQ (ramp.step (engine, s.atMs), s.active);
        EXPECT_NEAR (engine.getLiveRender().getMasterGain(), s.gain, 1.0e-6f);
    }

    // Over: further steps write nothing.
    engine.getLiveRender().setMasterGain (0.5f);
    EXPECT_FALSE (ramp.step (engine, 1500.0));
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 0.5f);
}

TEST (MasterGainRamp, GivesWayToAnOutsideChange)
{
    hxv::AudioEngine engine;
    MasterGainRamp ramp;
    engine.getLiveRender().setMasterGain (0.25f);
    ramp.start (0.25f, 1.0f, 0.0);
    // One step first, so the ramp has written a gain of its own that the outside change can differ
    // from.
    ramp.step (engine, 100.0);

    // The user moved the master fader meanwhile, by more than the tolerance.
    const auto moved = engine.getLiveRender().getMasterGain() + 0.05f;
    engine.getLiveRender().setMasterGain (moved);

    EXPECT_FALSE (ramp.step (engine, 200.0));
    EXPECT_FALSE (ramp.isActive());
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), moved);

    // A change within the tolerance does not stop it.
    engine.getLiveRender().setMasterGain (0.25f);
    ramp.start (0.25f, 1.0f, 0.0);
    // 0.02 away from the start value and still accepted, while the 0.05 above ended the ramp.
    engine.getLiveRender().setMasterGain (0.27f);
    EXPECT_TRUE (ramp.step (engine, 200.0));
}

TEST (MasterGainRamp, WritesStayWithinSilenceAndPlusTwelveDecibels)
{
    struct Case
    {
        float from, to, expected;
    };
    // Both targets lie outside the permitted range, one above the maximum gain and one below
    // silence, so the ramp must end on the limit instead.
    const Case cases[] = { { 1.0f, 8.0f, Audio::maxMixGain }, { 0.5f, -1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.to);
        hxv::AudioEngine engine;
        MasterGainRamp ramp;
        engine.getLiveRender().setMasterGain (c.from);
        ramp.start (c.from, c.to, 0.0);

        // Steps of 33 ms first pass 400 ms at 429 ms. The 1000 ms bound keeps a ramp that never
        // ends from hanging the test.
        for (double t = 33.0; ramp.isActive() && t < 1000.0; t += 33.0)
            ramp.step (engine, t);

        EXPECT_FALSE (ramp.isActive());
        EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), c.expected);
    }
}

TEST (MasterGainRamp, PutsBackAnOverriddenGainClamped)
{
    hxv::AudioEngine engine;
    MasterGainRamp ramp;

    engine.getLiveRender().setMasterGain (0.3f);
    ramp.restoreSavedGain (engine);
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 0.3f); // nothing was overridden

    // 6.0 is above the maximum, so the clamp has to happen on restoring. Afterwards the saved gain
    // is used up.
    ramp.saveGain (6.0f);
    ramp.restoreSavedGain (engine);
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), Audio::maxMixGain);
    EXPECT_FALSE (ramp.isGainOverridden());
}
