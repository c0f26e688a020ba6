/*
 * Runs the shared list of processors through conditions met on an audio thread and checks the
 * samples that come out. A test usually makes a processor, applies its audible settings, prepares
 * it, renders a generated signal in place and compares the result with a copy of the input. Flags
 * in each ProcessorCase decide which outcome is expected, so a change in behaviour needs a
 * matching change in that table. The audible settings matter because many checks require the
 * output to differ from the input.
 */
#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// ASSERT_TRUE leaves only this function, which is why it must return void. The calling test
// carries on, with the failure recorded.
void applySettings (Audio::ProcessorBase& processor, const dsptest::ProcessorCase& processorCase)
{
    for (auto& [key, value] : processorCase.audibleSettings)
        ASSERT_TRUE (processor.setParameter (key, value));
}
} // namespace

// Counts allocations while blocks of several shapes are processed and parameters move, after a
// normal prepare.
TEST (ProcessorRealtime, SteadyStateProcessingNeverAllocates)
{
    constexpr int preparedBlock = 256;

    for (auto& processorCase : dsptest::allProcessors())
    {
        SCOPED_TRACE (processorCase.name);
        auto processor = processorCase.make();
        applySettings (*processor, processorCase);
        processor->setPlayConfigDetails (2, 2, 48000.0, preparedBlock);
        processor->prepareToPlay (48000.0, preparedBlock);

        // Everything the calls below touch exists before the counter is armed.
        auto stereo = dsptest::makeNoise (2, preparedBlock * 4, 0.7f);
        // Buffers that do not match the prepared layout: one channel of 37 samples here, then five
        // channels of a single sample. Neither may make a processor grow its storage.
        auto mono = dsptest::makeNoise (1, 37, 0.7f);
        auto wide = dsptest::makeNoise (5, 1, 0.7f);
        juce::MidiBuffer midi;

        testsupport::AllocationCounter counter;

        // Settings are sent again in rounds 0, 5, 10 and 15, inside the counted span, so
        // setParameter must not allocate either. The keys are existing strings passed along as
        // they are.
        for (int round = 0; round < 20; ++round)
        {
            // Parameter changes between blocks exercise the rebuild path on the audio thread.
            if (round % 5 == 0)
                for (auto& [key, value] : processorCase.audibleSettings)
                    processor->setParameter (key, value * 0.9f);

            // Refers to the first 256 samples of stereo without copying them.
            juce::AudioBuffer<float> block (stereo.getArrayOfWritePointers(), 2, 0, preparedBlock);
            processor->processBlock (block, midi);
            processor->processBlock (stereo, midi); // four times the prepared size
            processor->processBlock (mono, midi);
            processor->processBlock (wide, midi);
        }

        // Checked once after the loop, so that the work of the test macros stays out of the count.
        EXPECT_EQ (counter.getTotal(), 0u);
    }
}

TEST (ProcessorRealtime, FiniteAtEverySampleRateAndBlockSize)
{
    for (auto& processorCase : dsptest::allProcessors())
    {
        for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            // The processor is prepared for 512, so 4096 is eight times what it was told. 67 does
            // not divide 8192: after 122 full blocks, a last one of 18 samples remains.
            for (int blockSize : { 1, 67, 512, 4096 })
            {
                SCOPED_TRACE (processorCase.name + " " + juce::String (rate) + " Hz / " + juce::String (blockSize));
                auto processor = processorCase.make();
                applySettings (*processor, processorCase);
                processor->prepareToPlay (rate, 512);

                auto buffer = dsptest::makeSine (2, 8192, 997.0, rate, 0.9f);
                // A deep copy, needed because rendering overwrites buffer.
                const auto input = buffer;
                dsptest::render (*processor, buffer, blockSize);
                // Must come before the peak check, since peak skips NaN and would report a
                // harmless level.
                ASSERT_TRUE (dsptest::allFinite (buffer));
                EXPECT_FALSE (dsptest::identical (buffer, input, 0));
                // A loose bound, about 18 dB above full scale, that catches runaway feedback or an
                // unstable filter.
                EXPECT_LT (dsptest::peak (buffer, 0, 0, 8192), 8.0);
            }
        }
    }
}

TEST (ProcessorRealtime, DisabledOrUnpreparedLeavesTheBufferBitIdentical)
{
    for (auto& processorCase : dsptest::allProcessors())
    {
        SCOPED_TRACE (processorCase.name);
        auto input = dsptest::makeNoise (2, 300, 0.9f);

        auto disabled = processorCase.make();
        applySettings (*disabled, processorCase);
        disabled->prepareToPlay (44100.0, 128);
        disabled->enabled = false;
        auto buffer = input;
        dsptest::render (*disabled, buffer, 128);
        // Compared with the flag in both directions: a processor without the switch must still
        // change the audio when enabled is false.
        EXPECT_EQ (dsptest::identical (buffer, input, 0), processorCase.honoursEnabled);
        EXPECT_EQ (dsptest::identical (buffer, input, 1), processorCase.honoursEnabled);

        auto unprepared = processorCase.make();
        applySettings (*unprepared, processorCase);
        // Calling reset before any prepareToPlay must be harmless.
        unprepared->reset();
        buffer = input;
        dsptest::render (*unprepared, buffer, 128);
        EXPECT_EQ (dsptest::identical (buffer, input, 0), processorCase.waitsForPrepare);

        // A block of zero samples has nothing to compare; the call just has to return.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        unprepared->processBlock (empty, midi);
    }
}

TEST (ProcessorRealtime, ChannelsBeyondTheSecondAreKept)
{
    for (auto& processorCase : dsptest::allProcessors())
    {
        SCOPED_TRACE (processorCase.name);
        auto processor = processorCase.make();
        applySettings (*processor, processorCase);
        processor->prepareToPlay (48000.0, 256);

        auto buffer = dsptest::makeSine (4, 2048, 440.0, 48000.0, 0.9f);
        const auto input = buffer;
        dsptest::render (*processor, buffer, 256);
        EXPECT_FALSE (dsptest::identical (buffer, input, 0));
        EXPECT_FALSE (dsptest::identical (buffer, input, 1));
        // The third and fourth channels must change where all channels are shaped and stay
        // bit-identical elsewhere.
        EXPECT_EQ (dsptest::identical (buffer, input, 2), ! processorCase.shapesAllChannels);
        EXPECT_EQ (dsptest::identical (buffer, input, 3), ! processorCase.shapesAllChannels);
    }
}

TEST (ProcessorRealtime, NonFiniteInputIsCleanedWhereTheProcessorGuards)
{
    for (auto& processorCase : dsptest::allProcessors())
    {
        if (! processorCase.cleansNonFinite)
            continue;

        SCOPED_TRACE (processorCase.name);
        auto processor = processorCase.make();
        applySettings (*processor, processorCase);
        processor->prepareToPlay (48000.0, 128);

        auto buffer = dsptest::makeSine (2, 4096, 440.0, 48000.0, 0.5f);
        // The two bad samples fall into different blocks of 128: index 5 in the first on the left,
        // index 200 in the second on the right.
        buffer.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (1, 200, -std::numeric_limits<float>::infinity());
        dsptest::render (*processor, buffer, 128);
        EXPECT_TRUE (dsptest::allFinite (buffer));
        // Measured over the second half, well after the bad samples, so that muting the output for
        // good does not count as cleaning it.
        EXPECT_GT (dsptest::rms (buffer, 0, 2048, 4096), 0.01);
    }
}

TEST (ProcessorRealtime, EveryProcessorRecoversAfterANonFiniteSample)
{
    // Even the processors that let a bad sample through must not keep filter or envelope state
    // that turns every later sample into NaN.
    for (auto& processorCase : dsptest::allProcessors())
    {
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (processorCase.name + " " + juce::String (bad));
            auto processor = processorCase.make();
            applySettings (*processor, processorCase);
            processor->prepareToPlay (48000.0, 128);

            auto poisoned = dsptest::makeSine (2, 128, 440.0, 48000.0, 0.5f);
            poisoned.setSample (0, 5, bad);
            poisoned.setSample (1, 5, bad);
            // Exactly one block, whose output is not checked; it only serves to disturb the
            // internal state.
            dsptest::render (*processor, poisoned, 128);

            auto later = dsptest::makeSine (2, 4096, 440.0, 48000.0, 0.5f);
            dsptest::render (*processor, later, 128);
            EXPECT_TRUE (dsptest::allFinite (later));
            // An envelope stuck at infinity could leave finite but silent output, which the level
            // check catches.
            EXPECT_GT (dsptest::rms (later, 0, 2048, 4096), 0.01);
        }
    }
}
