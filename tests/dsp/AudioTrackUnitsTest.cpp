/*
 * Renders generated signals through the track filter and chorus and compares the result with the
 * input or with a second render. Rendering changes the buffer in place, so a copy of the input is
 * kept wherever a check needs it. Settings are made before prepareToPlay and audio follows it,
 * which is the order these checks cover.
 */
#include "ProcessorTestSupport.h"

#include "dsp/AudioTrackChorusProcessor.h"
#include "dsp/AudioTrackFilterProcessor.h"

#include <gtest/gtest.h>

TEST (AudioTrackFilterProcessor, CutoffIsNormalisedOrHertz)
{
    struct Case
    {
        float value, hz;
    };

    // From 0 to 1 the value maps to 60 * 300^value Hz, so 0.5 gives 60 * 17.32 = 1039.2. 1.5 is
    // still held to the top of that scale, while 2 and 440 are read as hertz, where 2 is raised to
    // 40 and 100000 is lowered to 18000.
    const Case cases[] = { { 0.7f, 3252.0f }, { 0.0f, 60.0f }, { 0.5f, 1039.2f }, { 1.0f, 18000.0f },
                           { 1.5f, 18000.0f }, { 2.0f, 40.0f }, { 440.0f, 440.0f }, { 100000.0f, 18000.0f } };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        hxv::AudioTrackFilterProcessor filter;
        ASSERT_TRUE (filter.setParameter ("cutoff", c.value));
        EXPECT_NEAR (filter.getCutoffHz(), c.hz, c.hz * 0.001f);
    }

    hxv::AudioTrackFilterProcessor lowRate;
    lowRate.setCutoff (18000.0f);
    lowRate.prepareToPlay (8000.0, 256);
    // 18000 Hz lies above half the 8000 Hz rate, so the effective cutoff is held to 0.45 * 8000 =
    // 3600 Hz.
    EXPECT_FLOAT_EQ (lowRate.getEffectiveCutoffHz(), 3600.0f);
}

TEST (AudioTrackFilterProcessor, MixBlendsDryAndFiltered)
{
    const auto input = dsptest::makeSine (2, 4800, 5000.0, 48000.0, 0.5f);

    auto renderWith = [&] (float mix)
    {
        hxv::AudioTrackFilterProcessor filter;
        filter.setCutoff (300.0f);
        filter.setMix (mix);
        filter.prepareToPlay (48000.0, 256);
        auto buffer = input;
        dsptest::render (filter, buffer, 256);
        return buffer;
    };

    const auto wet = renderWith (1.0f);
    EXPECT_LT (dsptest::rms (wet, 0, 2400, 4800), 0.02 * dsptest::rms (input, 0, 2400, 4800));

    const auto half = renderWith (0.5f);

    for (int i = 0; i < 4800; i += 13)
        ASSERT_NEAR (half.getSample (1, i), 0.5f * input.getSample (1, i) + 0.5f * wet.getSample (1, i), 1e-6) << i;

    // A mix this close to 0 has to return the input bit for bit, not a blend with 0.05 percent of
    // the filtered signal.
    const auto bypassed = renderWith (0.0005f);
    EXPECT_TRUE (dsptest::identical (bypassed, input, 0));
    EXPECT_TRUE (dsptest::identical (bypassed, input, 1));
}

TEST (AudioTrackFilterProcessor, NonFiniteSampleBecomesZeroAndTheNextBlockIsNormal)
{
    hxv::AudioTrackFilterProcessor filter;
    filter.prepareToPlay (44100.0, 128);
    auto buffer = dsptest::makeSine (2, 128, 200.0, 44100.0, 0.5f);
    // A recursive filter would keep a NaN in its state and spoil every later sample, which the
    // second render would show.
    buffer.setSample (0, 40, std::numeric_limits<float>::quiet_NaN());
    dsptest::render (filter, buffer, 128);
    EXPECT_TRUE (dsptest::allFinite (buffer));

    auto next = dsptest::makeSine (2, 4410, 200.0, 44100.0, 0.5f);
    const auto input = next;
    dsptest::render (filter, next, 128);
    // Only the second half is measured, so the filter's start-up does not count.
    EXPECT_NEAR (dsptest::rms (next, 0, 2205, 4410) / dsptest::rms (input, 0, 2205, 4410), 1.0, 0.05);
}

TEST (AudioTrackChorusProcessor, MixZeroIsBitIdenticalAndMonoIsTheLeftOutput)
{
    hxv::AudioTrackChorusProcessor dry;
    dry.setMix (0.0f);
    dry.prepareToPlay (48000.0, 256);
    auto buffer = dsptest::makeNoise (2, 1024, 0.5f);
    const auto input = buffer;
    dsptest::render (dry, buffer, 256);
    EXPECT_TRUE (dsptest::identical (buffer, input, 0));

    hxv::AudioTrackChorusProcessor mono, stereo;

    for (auto* chorus : { &mono, &stereo })
    {
        chorus->setMix (0.6f);
        chorus->setDepth (0.8f);
        chorus->prepareToPlay (48000.0, 128);
    }

    auto monoBuffer = dsptest::makeSine (1, 4096, 330.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> pair (2, 4096);
    pair.copyFrom (0, 0, monoBuffer, 0, 0, 4096);
    pair.copyFrom (1, 0, monoBuffer, 0, 0, 4096);
    const auto monoInput = monoBuffer;

    dsptest::render (mono, monoBuffer, 512); // longer than the prepared size
    dsptest::render (stereo, pair, 128);
    // Without this check a chorus that did nothing would pass the comparison below.
    EXPECT_FALSE (dsptest::identical (monoBuffer, monoInput, 0));

    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (monoBuffer.getSample (0, i), pair.getSample (0, i), 1e-6) << i;
}
