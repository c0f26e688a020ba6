#include "ProcessorTestSupport.h"

#include "dsp/LimiterProcessor.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

namespace
{
/** The framework limiter's two compressors with the first stage's make-up between them and a clip at
    the ceiling, one sample at a time: what the block-wise limiter must render. */
struct FrameworkStages
{
    FrameworkStages (double rate, int blockSize, float ceiling, float release)
        : ceilingGain (juce::Decibels::decibelsToGain (ceiling))
    {
        for (auto* stage : { &first, &second })
            stage->prepare ({ rate, (juce::uint32) blockSize, 2 });
        first.setThreshold (-10.0f);
        first.setRatio (4.0f);
        first.setAttack (2.0f);
        first.setRelease (200.0f);
        second.setThreshold (ceiling);
        second.setRatio (1000.0f);
        second.setAttack (0.001f);
        second.setRelease (release);
    }

    void process (juce::dsp::AudioBlock<float> block)
    {
        const juce::dsp::ProcessContextReplacing<float> context (block);
        first.process (context);
        block.multiplyBy (std::pow (10.0f, 10.0f * 0.75f / 40.0f));
        second.process (context);
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clip (block.getChannelPointer (ch), block.getChannelPointer (ch),
                                               -ceilingGain, ceilingGain, (int) block.getNumSamples());
    }

    juce::dsp::Compressor<float> first, second;
    float ceilingGain;
};
} // namespace

TEST (PeakLimiter, RendersWhatTheFrameworkStagesRender)
{
    struct Case
    {
        float ceiling, release;
        int blockSize, channels;
    };

    // Quiet ceilings drive the second stage hardest, so the table spans the ceiling range.
    const Case cases[] = {
        { -1.0f, 80.0f, 512, 2 },
        { 0.0f, 1.0f, 1, 2 },
        { -20.0f, 500.0f, 77, 2 },
        { -12.0f, 50.0f, 4096, 1 },
    };

    for (double rate : { 44100.0, 48000.0 })
    {
        const int length = (int) rate;
        const std::pair<const char*, juce::AudioBuffer<float>> signals[] = {
            { "sweep at +6 dBFS", dsptest::makeSweep (2, length, rate, 2.0f) },
            { "noise at -20 dBFS", dsptest::makeNoise (2, length, 0.1f) },
            { "bursts at 0 dBFS", dsptest::makeBursts (2, length, rate, 1.0f) },
        };

        for (auto& c : cases)
        {
            for (auto& [signalName, signal] : signals)
            {
                SCOPED_TRACE (juce::String (c.ceiling) + " dB, " + juce::String (c.release) + " ms, block "
                              + juce::String (c.blockSize) + ", " + signalName + ", " + juce::String (rate) + " Hz");
                Audio::LimiterProcessor limiter;
                limiter.setParameter ("ceiling", c.ceiling);
                limiter.setParameter ("release", c.release);
                limiter.prepareToPlay (rate, c.blockSize);
                FrameworkStages reference (rate, c.blockSize, c.ceiling, c.release);

                auto actual = signal;
                actual.setSize (c.channels, length, true);
                auto expected = actual;
                dsptest::render (limiter, actual, c.blockSize);

                for (int start = 0; start < length; start += c.blockSize)
                {
                    const int n = juce::jmin (c.blockSize, length - start);
                    reference.process (juce::dsp::AudioBlock<float> (expected.getArrayOfWritePointers(),
                                                                     (size_t) c.channels, (size_t) start, (size_t) n));
                }

                // The 1000:1 stage holds and releases on the exact peak, so its output moves by up to
                // -109 dB re full scale when its input changes by one float step; the block-wise form
                // runs that stage on the level before the make-up, a float step or two away.
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_LT (dsptest::peakDifferenceDb (actual, expected, ch), -100.0) << "channel " << ch;
            }
        }
    }
}
