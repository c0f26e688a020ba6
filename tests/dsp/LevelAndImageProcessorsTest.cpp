/*
 * Renders constant, noise and sine buffers through the gain, pan and mid/side processors and
 * compares the output samples with values worked out by hand. A setting made before prepareToPlay
 * is expected to be in full effect by the sample that is read, while one made after rendering has
 * begun fades in over 0.05 s unless reset is called. The tests rely on that order to choose
 * between checking a settled value and checking the ramp. They also cover the paths that leave
 * audio alone: an unprepared gain, a disabled processor, mono buffers and channels beyond the
 * first two.
 */
#include "ProcessorTestSupport.h"

#include "dsp/GainProcessor.h"
#include "dsp/MSProcessor.h"
#include "dsp/PanProcessor.h"

#include <gtest/gtest.h>

namespace
{
// With a value of 1.0 each output sample equals the gain that was applied to it, so the tests can
// read gains straight from the buffer.
juce::AudioBuffer<float> makeConstant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);

    return buffer;
}
} // namespace

TEST (GainProcessor, StoresGainFromEachKeyAndSetter)
{
    struct Case
    {
        std::function<void (Audio::GainProcessor&)> apply;
        float expected;
        const char* what;
    };

    // The same request can end differently by route: 10 through the "gain_linear" key stops at 4,
    // but setGainLinear keeps it. Likewise "gain_db" stops at -60 dB, which is 10^(-60/20) =
    // 0.001, while setGainDb turns -100 dB into true silence. The 24 dB ceiling is 10^(24/20) =
    // 15.848932.
    const Case cases[] = {
        { [] (auto& g) { g.setParameter ("gain", 6.0f); }, 1.9952623f, "gain 6 dB" },
        { [] (auto& g) { g.setParameter ("gain_db", -80.0f); }, 0.001f, "gain_db -80 is -60 dB" },
        { [] (auto& g) { g.setParameter ("gain_linear", 10.0f); }, 4.0f, "gain_linear at most 4" },
        { [] (auto& g) { g.setGainLinear (10.0f); }, 10.0f, "setter allows 16" },
        { [] (auto& g) { g.setGainLinear (-1.0f); }, 0.0f, "negative is silence" },
        { [] (auto& g) { g.setGainLinear (std::numeric_limits<float>::quiet_NaN()); }, 1.0f, "NaN is unity" },
        { [] (auto& g) { g.setGainDb (-100.0f); }, 0.0f, "-100 dB is silence" },
        { [] (auto& g) { g.setGainDb (40.0f); }, 15.848932f, "at most 24 dB" },
        { [] (auto& g) { g.setGainDb (std::numeric_limits<float>::infinity()); }, 1.0f, "infinite is unity" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each row keeps one row's gain from carrying into the next.
        Audio::GainProcessor gain;
        c.apply (gain);
        EXPECT_NEAR (gain.getGainLinear(), c.expected, 1e-5);
    }
}

TEST (GainProcessor, ChangesFadeOverFiftyMillisecondsAndResetJumps)
{
    // The fade must not depend on how the audio is cut up. Neither 97 nor 512 divides 2400, so
    // with those sizes the ramp ends inside a block.
    for (int blockSize : { 1, 97, 512 })
    {
        SCOPED_TRACE (blockSize);
        Audio::GainProcessor gain;
        gain.prepareToPlay (48000.0, 512);

        // Rendering at unity first fixes the start of the fade at 1.0, which the halfway value
        // below depends on.
        auto settled = makeConstant (3, 512, 1.0f);
        dsptest::render (gain, settled, blockSize);
        EXPECT_FLOAT_EQ (settled.getSample (0, 511), 1.0f);

        gain.setGainLinear (0.0f);
        auto fading = makeConstant (3, 4800, 1.0f);
        dsptest::render (gain, fading, blockSize);

        // 0.05 s at 48 kHz is 2400 samples; every channel gets the same ramp.
        EXPECT_GT (fading.getSample (0, 0), 0.99f);
        // Sample 1200 is halfway through a straight ramp from 1 to 0, hence 0.5.
        EXPECT_NEAR (fading.getSample (0, 1200), 0.5f, 0.01f);
        // The ramp has to land exactly on its target, so this is an exact comparison.
        EXPECT_EQ (fading.getSample (0, 2400), 0.0f);
        EXPECT_EQ (fading.getSample (2, 1200), fading.getSample (0, 1200));

        for (int i = 1; i < 2400; ++i)
            ASSERT_LE (fading.getSample (0, i), fading.getSample (0, i - 1)) << i;

        gain.setGainDb (6.0f);
        // The gain is at 0 here, so without the reset the first sample would be close to silence
        // instead of 1.995.
        gain.reset();
        auto jumped = makeConstant (1, 16, 1.0f);
        dsptest::render (gain, jumped, blockSize);
        EXPECT_NEAR (jumped.getSample (0, 0), 1.9952623f, 1e-5);
    }
}

TEST (GainProcessor, UnpreparedPassesAndLongBlocksAreSplit)
{
    Audio::GainProcessor gain;
    gain.setGainDb (-6.0f);
    auto buffer = makeConstant (2, 100, 1.0f);
    dsptest::render (gain, buffer, 100);
    // The -6 dB set above has no effect until prepareToPlay has been called.
    EXPECT_EQ (buffer.getSample (0, 50), 1.0f);

    gain.prepareToPlay (44100.0, 64);
    gain.reset();
    // One call delivers 44100 samples to a processor prepared for 64, and the last sample must
    // still carry the -6 dB gain of 0.5011872.
    auto longBlock = makeConstant (2, 44100, 1.0f);
    dsptest::render (gain, longBlock, 44100);
    EXPECT_NEAR (longBlock.getSample (1, 44099), 0.5011872f, 1e-6);
}

TEST (PanProcessor, ConstantPowerLaw)
{
    struct Case
    {
        float pan;
        float left, right;
    };

    // The angle is (pan + 1) * pi / 4, with its cosine for the left and its sine for the right, so
    // the squares of the two gains add up to 1. Pan 0.5 gives 0.75 * pi / 2. Pan 2 is held at 1,
    // where the float cosine of pi / 2 is -4.371139e-8 rather than 0.
    const Case cases[] = {
        { 0.0f, 0.70710677f, 0.70710677f },
        { -1.0f, 1.0f, 0.0f },
        { 2.0f, -4.371139e-8f, 1.0f },
        { 0.5f, std::cos (0.75f * 1.5707964f), std::sin (0.75f * 1.5707964f) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        Audio::PanProcessor pan;
        pan.setParameter ("pan", c.pan);
        // Preparing after the pan is set matters: a ramp of 2400 samples would not be finished at
        // sample 63.
        pan.prepareToPlay (48000.0, 64);
        auto buffer = makeConstant (3, 64, 1.0f);
        dsptest::render (pan, buffer, 64);
        EXPECT_NEAR (buffer.getSample (0, 63), c.left, 1e-8);
        EXPECT_NEAR (buffer.getSample (1, 63), c.right, 1e-8);
        EXPECT_EQ (buffer.getSample (2, 63), 1.0f);
    }

    Audio::PanProcessor pan;
    pan.prepareToPlay (48000.0, 64);
    auto mono = makeConstant (1, 64, 1.0f);
    dsptest::render (pan, mono, 64);
    // A single channel has nowhere to pan to, so it stays at unity rather than dropping to the
    // centre gain of 0.707.
    EXPECT_EQ (mono.getSample (0, 10), 1.0f);

    // A move ramps over 0.05 s rather than stepping.
    pan.setPan (-1.0f);
    auto moving = makeConstant (2, 4800, 1.0f);
    dsptest::render (pan, moving, 256);
    // The left gain climbs from 0.707 to 1, so it starts just above 0.707 and is clearly between
    // the two ends at sample 1200.
    EXPECT_LT (moving.getSample (0, 0), 0.72f);
    EXPECT_GT (moving.getSample (0, 1200), 0.8f);
    EXPECT_LT (moving.getSample (0, 1200), 0.99f);
    EXPECT_FLOAT_EQ (moving.getSample (0, 2400), 1.0f);
}

TEST (MSProcessor, NeutralWidthMonoAndGains)
{
    const auto input = dsptest::makeNoise (3, 2048, 0.5f);

    Audio::MSProcessor neutral;
    auto buffer = input;
    dsptest::render (neutral, buffer, 256); // works before it is prepared

    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1e-7) << i;
        ASSERT_NEAR (buffer.getSample (1, i), input.getSample (1, i), 1e-7) << i;
    }

    // The third channel takes no part in mid/side and must match bit for bit, whereas the first
    // two may pick up rounding on the way through.
    EXPECT_TRUE (dsptest::identical (buffer, input, 2));

    Audio::MSProcessor mono;
    mono.setParameter ("width", 0.0f);
    mono.prepareToPlay (48000.0, 256);
    buffer = input;
    dsptest::render (mono, buffer, 256);

    // At width 0 both outputs are the same mid value, so they must be equal exactly.
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;

    Audio::MSProcessor sideUp;
    sideUp.setParameter ("side_gain_db", 6.0f);
    sideUp.setParameter ("mid_gain", -12.0f);
    sideUp.prepareToPlay (48000.0, 256);
    buffer = input;
    dsptest::render (sideUp, buffer, 256);
    const int i = 1000;
    // Mid is half the sum and side half the difference, each scaled by its own gain: -12 dB is
    // 0.2512 and 6 dB is 1.9953. For example, left 0.4 and right 0.2 give mid 0.0754 and side
    // 0.1995, so the outputs are 0.2749 and -0.1242.
    const float mid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f * 0.25118864f;
    const float side = (input.getSample (0, i) - input.getSample (1, i)) * 0.5f * 1.9952623f;
    EXPECT_NEAR (buffer.getSample (0, i), mid + side, 1e-6);
    EXPECT_NEAR (buffer.getSample (1, i), mid - side, 1e-6);

    Audio::MSProcessor disabled;
    disabled.setParameter ("width", 0.0f);
    // Width 0 would visibly change this noise, so an identical result shows that the processor was
    // bypassed.
    disabled.enabled = false;
    buffer = input;
    dsptest::render (disabled, buffer, 256);
    EXPECT_TRUE (dsptest::identical (buffer, input, 0));

    auto monoInput = dsptest::makeNoise (1, 256, 0.5f);
    auto monoBuffer = monoInput;
    dsptest::render (mono, monoBuffer, 256);
    EXPECT_TRUE (dsptest::identical (monoBuffer, monoInput, 0));
}

TEST (MSProcessor, BassMonoRemovesLowSideOnly)
{
    Audio::MSProcessor bassMono;
    bassMono.setParameter ("bass_mono_hz", 150.0f);
    bassMono.prepareToPlay (48000.0, 512);

    // Gives the output to input level ratio for a signal that is all side, because the right
    // channel is the negated left. The reset clears what the previous frequency left in the
    // filter, and measuring the second half skips its settling.
    auto sideAt = [&] (double frequency)
    {
        auto buffer = dsptest::makeSine (2, 48000, frequency, 48000.0, 0.3f);
        for (int i = 0; i < 48000; ++i)
            buffer.setSample (1, i, -buffer.getSample (0, i));

        const auto input = buffer;
        bassMono.reset();
        dsptest::render (bassMono, buffer, 512);
        return dsptest::rms (buffer, 0, 24000, 48000) / dsptest::rms (input, 0, 24000, 48000);
    };

    EXPECT_LT (sideAt (30.0), 0.05);
    EXPECT_NEAR (sideAt (3000.0), 1.0, 0.01);
}

TEST (MSProcessor, BassMonoRedesignsOnlyOnRealChanges)
{
    struct Step
    {
        float requested;
        double applied;
    };

    Audio::MSProcessor ms;
    ms.prepareToPlay (48000.0, 64);
    auto buffer = dsptest::makeNoise (2, 64, 0.1f);
    juce::MidiBuffer midi;

    // Each request is judged against what is already applied: 120.2 is too close to 120 to count,
    // 121 is not. A request of 30 switches the filter off, reported as 0, and 80 switches it on
    // again.
    for (auto step : { Step { 120.0f, 120.0 }, Step { 120.2f, 120.0 }, Step { 121.0f, 121.0 }, Step { 30.0f, 0.0 }, Step { 80.0f, 80.0 } })
    {
        SCOPED_TRACE (step.requested);
        ms.setBassMonoHz (step.requested);
        ms.processBlock (buffer, midi);
        EXPECT_NEAR (ms.getAppliedBassMonoHz(), step.applied, 1e-4);
    }
}
