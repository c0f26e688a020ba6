#include "ProcessorTestSupport.h"

#include "dsp/LimiterProcessor.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

TEST (PeakLimiter, RendersWhatTheFrameworkLimiterRendered)
{
    struct Case
    {
        float ceiling, release;
        int blockSize, channels;
    };

    // The framework limiter's make-up gain pushes quiet ceilings hard into both stages and the
    // final clip, so the table spans the ceiling range.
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

                // The processor's own order: prepare, then threshold and release.
                juce::dsp::Limiter<float> reference;
                reference.prepare ({ rate, (juce::uint32) c.blockSize, 2 });
                reference.setThreshold (c.ceiling);
                reference.setRelease (c.release);

                auto actual = signal;
                actual.setSize (c.channels, length, true);
                auto expected = actual;
                dsptest::render (limiter, actual, c.blockSize);

                for (int start = 0; start < length; start += c.blockSize)
                {
                    const int n = juce::jmin (c.blockSize, length - start);
                    juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), (size_t) c.channels,
                                                        (size_t) start, (size_t) n);
                    reference.process (juce::dsp::ProcessContextReplacing<float> (block));
                }

                // The framework limiter itself moves its output by up to -109 dB re full scale when
                // its input changes by one float step (its 1000:1 stage holds and releases on the
                // exact peak), so the two forms can agree only to about that; the power of the
                // block-wise form is a few float steps from the library's.
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_LT (dsptest::peakDifferenceDb (actual, expected, ch), -110.0) << "channel " << ch;
            }
        }
    }
}
