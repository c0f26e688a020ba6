/*
 * Runs the comb reverb and juce::Reverb side by side on the same noise and counts the samples
 * whose bits differ. Each case is a list of steps that changes settings or block size while both
 * reverbs keep their tails, so an error in carried state shows in later blocks. Both objects must
 * get the same calls in the same order, since their smoothed gains depend on it.
 */
#include "dsp/CombReverb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The comb reverb stands in for the framework's reverb in the mix and the effects, so its output
// must be the framework's to the bit, through every block size, rate and setting change.
namespace
{
// One stretch of a case. The reverbs are not rebuilt between steps, so a step begins with the tail
// of the one before unless resetFirst is set.
struct Step
{
    int blockSize;
    int blocks;
    juce::Reverb::Parameters parameters; // set before the step's first block
    bool resetFirst = false;
};

juce::Reverb::Parameters room (float size, float damping, float wet, float dry, float width, float freeze = 0.0f)
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

// Noise bursts with silent gaps: the tail then runs on its own between them.
std::vector<float> signal (int length, juce::uint32 seed)
{
    // A fixed seed gives the same samples on every run, so a difference can be reproduced. Values
    // lie from -0.8 up to 0.8.
    juce::Random random ((juce::int64) seed);
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (i / 3000) % 3 == 2 ? 0.0f : random.nextFloat() * 1.6f - 0.8f;
    return samples;
}

// Comparing bytes is stricter than ==: it tells -0 from +0, and two NaNs count as equal only with
// the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (CombReverb, GivesTheFrameworkReverbsOutputToTheBit)
{
    struct Case
    {
        const char* name;
        double rate;
        bool stereo;
        std::vector<Step> steps;
    };

    const auto plain = room (0.5f, 0.5f, 0.33f, 0.4f, 1.0f);
    const auto engineRoom = room (0.32f, 0.65f, 0.08f, 0.96f, 0.75f);
    const auto bigDark = room (0.95f, 0.9f, 0.6f, 0.2f, 0.3f);
    // The last argument turns on freeze, in which the reverb keeps its tail circulating.
    const auto frozen = room (0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f);

    // Sizes such as 1, 7, 37, 61 and 333 are odd, so a loop that handles samples in groups also
    // has to get the remainder right.
    const Case cases[] = {
        { "one block size at 48 kHz", 48000.0, true, { { 512, 40, engineRoom } } },
        { "single samples", 44100.0, true, { { 1, 9000, plain } } },
        { "odd blocks", 44100.0, true, { { 37, 500, bigDark } } },
        { "blocks longer than every line", 48000.0, true, { { 4096, 6, plain } } },
        { "settings glide mid-stream", 48000.0, true,
          { { 256, 20, plain }, { 100, 30, bigDark }, { 7, 300, engineRoom }, { 512, 10, plain } } },
        { "freeze and back", 44100.0, true, { { 512, 10, plain }, { 512, 10, frozen }, { 333, 12, plain } } },
        { "reset mid-stream", 96000.0, true, { { 512, 12, bigDark }, { 480, 12, bigDark, true } } },
        { "mono", 48000.0, false, { { 512, 20, plain }, { 61, 200, bigDark }, { 1, 3000, engineRoom } } },
        { "low rate", 22050.0, true, { { 128, 100, engineRoom } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Reverb framework;
        Audio::CombReverb comb;
        // As the engine sets them up: parameters, then the rate, which settles the gains on them.
        framework.setParameters (c.steps.front().parameters);
        comb.setParameters (c.steps.front().parameters);
        framework.setSampleRate (c.rate);
        comb.setSampleRate (c.rate);

        juce::uint32 seed = 1;
        int checked = 0, differing = 0;
        for (const auto& step : c.steps)
        {
            // In the first step this repeats the settings made above and changes nothing. In later
            // steps it gives new targets while the tail is still sounding.
            framework.setParameters (step.parameters);
            comb.setParameters (step.parameters);
            if (step.resetFirst)
            {
                framework.reset();
                comb.reset();
            }

            for (int b = 0; b < step.blocks; ++b)
            {
                // The seed rises twice per block, so the two channels and successive blocks all
                // get different noise.
                auto left = signal (step.blockSize, seed++);
                auto right = signal (step.blockSize, seed++);
                auto combLeft = left, combRight = right;

                if (c.stereo)
                {
                    framework.processStereo (left.data(), right.data(), step.blockSize);
                    comb.processStereo (combLeft.data(), combRight.data(), step.blockSize);
                }
                else
                {
                    framework.processMono (left.data(), step.blockSize);
                    comb.processMono (combLeft.data(), step.blockSize);
                }

                for (int i = 0; i < step.blockSize; ++i)
                {
                    // Differences are counted and not asserted one by one, so a broken case gives
                    // one failure with a total and not thousands of messages.
                    differing += sameBits (left[(size_t) i], combLeft[(size_t) i]) ? 0 : 1;
                    if (c.stereo)
                        differing += sameBits (right[(size_t) i], combRight[(size_t) i]) ? 0 : 1;
                }
                checked += step.blockSize;
            }
        }

        // Guards against a case that compares next to nothing; the shortest one covers 9000 sample
        // positions.
        EXPECT_GT (checked, 8000);
        EXPECT_EQ (differing, 0);
    }
}
