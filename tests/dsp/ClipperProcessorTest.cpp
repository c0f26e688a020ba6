/*
 * Checks the clipper first as a plain curve through the static softClip, then as a processor
 * rendering whole buffers. The processor tests set parameters, call prepareToPlay and render in
 * place, then read the buffer, the gain reduction meter or the latency. Later tests compare two
 * renders with each other, which catches state that depends on block size or is left over from an
 * earlier mode.
 */
#include "ProcessorTestSupport.h"

#include "dsp/ClipperProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Builds a mono buffer with one sample per listed value, so a test can place exact peaks and read
// each result back by index.
juce::AudioBuffer<float> fromValues (std::initializer_list<float> values)
{
    juce::AudioBuffer<float> buffer (1, (int) values.size());
    int i = 0;

    for (auto v : values)
        buffer.setSample (0, i++, v);

    return buffer;
}
} // namespace

TEST (ClipperProcessor, SoftClipCurve)
{
    struct Case
    {
        float input, ceiling, knee, expected;
    };

    // The curve is straight up to ceiling * (1 - knee / 2) and bends by tanh over the rest. With
    // ceiling 1 and knee 0.35 the bend starts at 0.825 and is 0.175 wide, so 0.8 passes unchanged
    // and 0.9 gives about 0.896. Knee 0 is a hard clip, ceiling 0 gives silence, a NaN input gives
    // 0 and a NaN knee still ends at the ceiling.
    const Case cases[] = {
        { 0.8f, 1.0f, 0.35f, 0.8f },
        { 0.9f, 1.0f, 0.35f, 0.825f + std::tanh (0.075f / 0.175f) * 0.175f },
        { -0.9f, 1.0f, 0.35f, -(0.825f + std::tanh (0.075f / 0.175f) * 0.175f) },
        { 5.0f, 0.5f, 0.0f, 0.5f },
        { -5.0f, 0.5f, 0.0f, -0.5f },
        { 100.0f, 1.0f, 1.0f, 1.0f },
        { 0.5f, 1.0f, 1.0f, 0.5f },
        { 0.6f, 1.0f, 1.0f, std::tanh (0.1f / 0.5f) * 0.5f + 0.5f },
        { 0.5f, 0.0f, 0.5f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f, 0.0f },
        { 2.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + juce::String (c.ceiling) + " " + juce::String (c.knee));
        EXPECT_NEAR (Audio::ClipperProcessor::softClip (c.input, c.ceiling, c.knee), c.expected, 1e-6);
    }
}

TEST (ClipperProcessor, HardClipAtFullScaleReportsGainReduction)
{
    Audio::ClipperProcessor clipper;
    clipper.setParameter ("ceiling_db", 0.0f);
    clipper.setParameter ("knee", 0.0f);
    clipper.prepareToPlay (48000.0, 64);

    auto buffer = fromValues ({ 0.5f, -0.99f, 2.0f, -3.0f, 1.0f });
    dsptest::render (clipper, buffer, 64);
    const float expected[] = { 0.5f, -0.99f, 1.0f, -1.0f, 1.0f };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (buffer.getSample (0, i), expected[i]) << i;

    // The meter follows the largest overshoot in the block: the -3.0 sample against a ceiling of 1
    // is 20 * log10 (3), about 9.54 dB.
    EXPECT_NEAR (clipper.getLastGainReductionDb(), 20.0 * std::log10 (3.0), 1e-4);

    auto peakTwo = fromValues ({ 0.1f, 2.0f, -1.5f });
    dsptest::render (clipper, peakTwo, 64);
    // The reading falls from 9.54 to 6.02 dB because each block is measured afresh and the earlier
    // maximum is not held.
    EXPECT_NEAR (clipper.getLastGainReductionDb(), 6.0206, 1e-3);

    clipper.enabled = false;
    dsptest::render (clipper, peakTwo, 64);
    // A disabled clipper has to report 0 and not the 6.02 dB left from the block before.
    EXPECT_EQ (clipper.getLastGainReductionDb(), 0.0f);
}

TEST (ClipperProcessor, MixAndDeltaModes)
{
    struct Case
    {
        float mix, delta, oversample;
        const char* what;
    };

    // With a peak of 0.5 no sample reaches the bend, so the clipped and the clean signal are equal
    // and the checks can ask for exact results.
    const auto input = dsptest::makeSine (2, 2048, 220.0, 48000.0, 0.5f); // below the 0.825 knee

    for (auto c : { Case { 0.0f, 0.0f, 0.0f, "mix 0 is the input" }, Case { 0.3f, 1.0f, 0.0f, "delta of unclipped is silence" } })
    {
        SCOPED_TRACE (c.what);
        Audio::ClipperProcessor clipper;
        clipper.setParameter ("ceiling_db", 0.0f);
        clipper.setParameter ("mix", c.mix);
        clipper.setParameter ("delta", c.delta);
        // The 6 dB trim is there to show that mix 0 returns the input without it, and that a
        // silent delta stays silent.
        clipper.setParameter ("output_db", 6.0f);
        clipper.prepareToPlay (48000.0, 256);
        auto buffer = input;
        dsptest::render (clipper, buffer, 256);

        for (int ch = 0; ch < 2; ++ch)
        {
            if (c.delta > 0.5f)
                EXPECT_EQ (dsptest::peak (buffer, ch, 0, 2048), 0.0);
            else
                EXPECT_TRUE (dsptest::identical (buffer, input, ch));
        }
    }

    // Delta plays exactly what the clipper removed, scaled by the output trim, whatever the mix.
    Audio::ClipperProcessor delta;
    delta.setParameter ("drive_db", 12.0f);
    // A hard knee lets the expected output below be written as a plain limit; a soft one would
    // also remove some signal under the ceiling.
    delta.setParameter ("knee", 0.0f);
    delta.setParameter ("ceiling_db", -6.0f);
    delta.setParameter ("mix", 0.2f);
    delta.setParameter ("delta_mode", 1.0f);
    delta.prepareToPlay (48000.0, 256);
    auto buffer = input;
    dsptest::render (delta, buffer, 256);
    const float g = juce::Decibels::decibelsToGain (12.0f), ceiling = juce::Decibels::decibelsToGain (-6.0f);

    for (int i = 0; i < 2048; i += 7)
    {
        // At the sine's peak of 0.5 the drive gives about 1.99 and the ceiling is about 0.501, so
        // the delta there is about 1.49. The mix of 0.2 must not scale it.
        const float v = g * input.getSample (0, i);
        ASSERT_NEAR (buffer.getSample (0, i), v - juce::jlimit (-ceiling, ceiling, v), 1e-6) << i;
    }
}

TEST (ClipperProcessor, OversampledPathClipsAndAlignsDelta)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Audio::ClipperProcessor clipper;
        clipper.setParameter ("drive_db", 12.0f);
        clipper.setParameter ("ceiling_db", -3.0f);
        clipper.setParameter ("oversample", 1.0f);
        clipper.prepareToPlay (48000.0, 256);
        EXPECT_GT (clipper.getLatencySamples(), 0.0f);
        EXPECT_LE (clipper.getLatencySamples(), 62.0f);

        auto buffer = dsptest::makeSine (channels, 8192, 440.0, 48000.0, 0.5f);
        dsptest::render (clipper, buffer, 256);
        ASSERT_TRUE (dsptest::allFinite (buffer));
        // The filter that brings the signal back to the original rate can overshoot after
        // clipping, so the output itself has to be held to the ceiling of about 0.708.
        EXPECT_LE (dsptest::peak (buffer, 0, 0, 8192), juce::Decibels::decibelsToGain (-3.0f) + 1e-6);
        // The lower limit, read in the second half, shows that the signal really comes through and
        // was not just muted.
        EXPECT_GT (dsptest::peak (buffer, 0, 4096, 8192), 0.6);
        // A 0.5 peak driven by 12 dB is about 9 dB over the -3 dB ceiling, so 3 dB is a loose
        // lower limit.
        EXPECT_GT (clipper.getLastGainReductionDb(), 3.0f);
    }

    // With nothing to clip, the delayed dry copy lines up with the oversampled signal, so the
    // delta output is far below the signal itself.
    Audio::ClipperProcessor delta;
    delta.setParameter ("ceiling_db", 0.0f);
    delta.setParameter ("oversample", 1.0f);
    delta.setParameter ("delta", 1.0f);
    delta.prepareToPlay (48000.0, 512);
    auto quiet = dsptest::makeSine (2, 16384, 200.0, 48000.0, 0.3f);
    dsptest::render (delta, quiet, 512);
    // The limit is 5 percent of the sine's RMS value. At 200 Hz each sample of misalignment leaves
    // about 2.6 percent, so a dry copy two samples off would already fail.
    EXPECT_LT (dsptest::rms (quiet, 0, 8192, 16384), 0.3 * 0.707 * 0.05);
}

TEST (ClipperProcessor, LongBlocksMatchPreparedSizeBlocks)
{
    auto input = dsptest::makeNoise (2, 4000, 1.5f);

    auto renderWith = [&] (int blockSize)
    {
        Audio::ClipperProcessor clipper;
        clipper.setParameter ("drive_db", 6.0f);
        clipper.setParameter ("oversample", 1.0f);
        // Both renders prepare for 128 samples, so the single call with 4000 is far longer than
        // announced. Oversampler and delay state have to end up the same however the audio is
        // divided.
        clipper.prepareToPlay (44100.0, 128);
        auto buffer = input;
        dsptest::render (clipper, buffer, blockSize);
        return buffer;
    };

    const auto whole = renderWith (4000);
    const auto pieces = renderWith (128);
    EXPECT_TRUE (dsptest::identical (whole, pieces, 0));
    EXPECT_TRUE (dsptest::identical (whole, pieces, 1));
}

TEST (ClipperProcessor, SwitchingOversamplingOnStartsClean)
{
    Audio::ClipperProcessor switched, fresh;

    for (auto* clipper : { &switched, &fresh })
    {
        clipper->setParameter ("drive_db", 9.0f);
        clipper->prepareToPlay (48000.0, 256);
    }

    auto warmUp = dsptest::makeNoise (2, 256, 0.9f);
    switched.setParameter ("oversample", 1.0f);
    dsptest::render (switched, warmUp, 256); // fills the oversampler
    switched.setParameter ("oversample", 0.0f);
    // This block has to run with oversampling off, so that the clipper sees the mode change before
    // it is turned on again.
    dsptest::render (switched, warmUp, 256);
    switched.setParameter ("oversample", 1.0f);
    fresh.setParameter ("oversample", 1.0f);

    auto a = dsptest::makeSine (2, 1024, 300.0, 48000.0, 0.9f);
    auto b = a;
    dsptest::render (switched, a, 256);
    dsptest::render (fresh, b, 256);
    // Filter state left from the warm-up noise would show up at the start of this render, and the
    // untouched clipper has none.
    EXPECT_TRUE (dsptest::identical (a, b, 0));
}
