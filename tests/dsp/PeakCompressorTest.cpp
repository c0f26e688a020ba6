/*
 * Holds the project's peak compressor to two references. The first test runs the compressor
 * processor and the JUCE compressor over the same signals, with equal settings and equal blocks,
 * and allows a difference below -120 dB. The second test compares two compressors run in one
 * combined pass with the same two run one after the other, and demands identical bits. Both depend
 * on each side receiving the same settings at the same sample, since the level followers carry
 * their state from block to block.
 */
#include "ProcessorTestSupport.h"

#include "dsp/CompressorProcessor.h"
#include "dsp/PeakCompressor.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

namespace
{
// Threshold in dB, ratio as n to 1, attack and release in milliseconds.
struct Settings
{
    float threshold, ratio, attack, release;
};

/** The framework compressor run the way the processor ran it: set in the processor's order,
    block by block. */
struct FrameworkReference
{
    juce::dsp::Compressor<float> compressor;

    FrameworkReference (double rate, int blockSize, Settings s)
    {
        compressor.prepare ({ rate, (juce::uint32) blockSize, 2 });
        apply (s);
    }

    // Changes the settings without clearing the level follower, so it can also be called between
    // two blocks of a running stream.
    void apply (Settings s)
    {
        compressor.setThreshold (s.threshold);
        compressor.setRatio (s.ratio);
        compressor.setAttack (s.attack);
        compressor.setRelease (s.release);
    }

    void process (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        // The block is a view into the buffer, so the compressor overwrites the samples from start
        // onwards in place.
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                            (size_t) start, (size_t) length);
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
};

// Keeps the same order as FrameworkReference::apply, so both sides go through the same sequence of
// changes.
void setAll (Audio::CompressorProcessor& processor, Settings s)
{
    processor.setParameter ("threshold", s.threshold);
    processor.setParameter ("ratio", s.ratio);
    processor.setParameter ("attack", s.attack);
    processor.setParameter ("release", s.release);
}
} // namespace

TEST (PeakCompressor, RendersWhatTheFrameworkCompressorRendered)
{
    struct Case
    {
        const char* name;
        Settings settings;
        int blockSize, channels;
        Settings later; // applied between two blocks halfway through
    };

    // Three rows repeat their settings as the later ones, so setting unchanged values midway must
    // not disturb the output. In the unity row the threshold moves as well, but a ratio of 1 gives
    // no reduction at any threshold.
    const Case cases[] = {
        { "chain defaults", { -24.0f, 4.0f, 12.0f, 140.0f }, 512, 2, { -24.0f, 4.0f, 12.0f, 140.0f } },
        { "hardest settings, one sample a block", { -60.0f, 20.0f, 0.1f, 10.0f }, 1, 2, { -60.0f, 20.0f, 0.1f, 10.0f } },
        { "unity ratio", { 0.0f, 1.0f, 100.0f, 1000.0f }, 37, 2, { -30.0f, 1.0f, 1.0f, 10.0f } },
        { "mono, blocks longer than a run", { -12.0f, 2.5f, 3.0f, 60.0f }, 4096, 1, { -12.0f, 2.5f, 3.0f, 60.0f } },
        { "settings change mid-stream", { -40.0f, 10.0f, 0.1f, 1000.0f }, 256, 2, { -18.0f, 3.0f, 25.0f, 80.0f } },
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        const int length = (int) rate;
        const std::pair<const char*, juce::AudioBuffer<float>> signals[] = {
            { "sweep at 0 dBFS", dsptest::makeSweep (2, length, rate, 1.0f) },
            { "noise at -20 dBFS", dsptest::makeNoise (2, length, 0.1f) },
            { "bursts at 0 dBFS", dsptest::makeBursts (2, length, rate, 1.0f) },
            { "sine at -60 dBFS", dsptest::makeSine (2, length, 440.0, rate, 0.001f) },
        };

        for (auto& c : cases)
        {
            for (auto& [signalName, signal] : signals)
            {
                SCOPED_TRACE (juce::String (c.name) + ", " + signalName + ", " + juce::String (rate) + " Hz");
                Audio::CompressorProcessor processor;
                setAll (processor, c.settings);
                processor.prepareToPlay (rate, c.blockSize);
                FrameworkReference reference (rate, c.blockSize, c.settings);

                auto actual = signal;
                // Keeping the content matters: for the mono row this drops the second channel and
                // leaves the first as generated.
                actual.setSize (c.channels, length, true);
                auto expected = actual;
                juce::MidiBuffer midi;

                for (int start = 0; start < length; start += c.blockSize)
                {
                    // True for one block alone, the first that starts at or after the midpoint.
                    // With 44100 samples and blocks of 4096 the midpoint is 22050, so the block at
                    // 20480 is passed over and the change comes at 24576.
                    if (start >= length / 2 && start - c.blockSize < length / 2)
                    {
                        setAll (processor, c.later);
                        reference.apply (c.later);
                    }

                    // The last block is usually shorter: 44100 samples in blocks of 512 leave 68.
                    const int n = juce::jmin (c.blockSize, length - start);
                    // Refers to the samples of actual without copying them, so the processor's
                    // output lands there directly.
                    juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), c.channels, start, n);
                    processor.processBlock (block, midi);
                    reference.process (expected, start, n);
                }

                // -120 dB is a factor of one millionth, which leaves room for rounding but not for
                // a different gain curve.
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_LT (dsptest::peakDifferenceDb (actual, expected, ch), -120.0) << "channel " << ch;
            }
        }
    }
}

TEST (PeakCompressor, SeriesFormMatchesTwoSeparatePasses)
{
    // Lengths around the internal run of 64 samples, and several calls in a row so that the
    // follower state carries from one call to the next.
    for (int channels : { 1, 2 })
    {
        for (int length : { 1, 63, 64, 65, 200, 512, 1000 })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (length) + " samples");
            // The combined and the separate route need their own pair, because each compressor's
            // follower changes as it runs. The members of each twin pair get the same settings
            // below.
            Audio::PeakCompressor first, second, firstAlone, secondAlone;

            for (auto* c : { &first, &firstAlone })
            {
                c->prepare ({ 48000.0, 512, 2 });
                c->setThreshold (-10.0f);
                c->setRatio (4.0f);
                c->setAttack (2.0f);
                c->setRelease (200.0f);
            }

            for (auto* c : { &second, &secondAlone })
            {
                c->prepare ({ 48000.0, 512, 2 });
                c->setThreshold (-6.0f);
                c->setRatio (1000.0f);
                c->setAttack (0.001f);
                c->setRelease (30.0f);
            }

            // The peak of 1.5 is about 3.5 dB above full scale, well over both thresholds, so both
            // stages have gain to reduce.
            auto together = dsptest::makeBursts (channels, length * 3, 48000.0, 1.5f);
            auto apart = together;

            for (int call = 0; call < 3; ++call)
            {
                // With one channel, channels - 1 is 0 and both pointers name the same channel,
                // which avoids asking for a second channel that does not exist. The channel count
                // passed along says how many pointers to use.
                float* pieces[2] = { together.getWritePointer (0, call * length),
                                     together.getWritePointer (channels - 1, call * length) };
                float* apartPieces[2] = { apart.getWritePointer (0, call * length),
                                          apart.getWritePointer (channels - 1, call * length) };
                // The combined call must give the same bits as finishing the whole piece with the
                // first compressor before the second one starts.
                Audio::PeakCompressor::processInSeries (first, second, pieces, channels, length);
                firstAlone.process (apartPieces, channels, length);
                secondAlone.process (apartPieces, channels, length);
            }

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_TRUE (dsptest::identical (together, apart, ch)) << "channel " << ch;
        }
    }
}
