/*
 * Feeds the input through eight parallel combs per channel, passes their sum through four
 * all-passes in series and blends the result with the dry signal. Both process calls cut the block
 * into runs in which no line in use wraps, pick the settled or the gliding variant for each run,
 * then move those lines on together. The run functions address the lines from their stored index
 * and keep the damping state in locals until the run ends. Gains, lines and parameters are plain
 * members without locking, so the setters, reset and the process calls must not overlap.
 */
#include "dsp/CombReverb.h"
#include "dsp/LaneTranspose.h"

#include <cstring>

namespace Audio
{
namespace
{
// Line lengths in samples. setSampleRate scales them to the actual rate and adds stereoSpread for
// the right channel, so the two sides differ although both are fed the same input.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Four floats stepped side by side; each lane rounds as a scalar float does.
using Lanes = float __attribute__ ((vector_size (16)));

bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

// The framework's guard against denormals, which also rounds: kept so the output stays the same.
inline float undenormalise (float x) noexcept
{
    // A tiny value vanishes against 0.1: 1e-12 comes back as exactly 0. Compiler options that let
    // float maths be regrouped could cancel the two steps and remove the guard.
    x += 0.1f;
    x -= 0.1f;
    return x;
}

// Reads the oldest sample, low-passes it into last, and writes the input plus the filtered
// feedback in its place. The value returned is the undamped old one, so new input is first heard a
// full line length later.
inline float combStep (float* line, float& last, float input, float damp, float oneMinusDamp,
                       float feedback) noexcept
{
    const float output = *line;
    last = undenormalise ((output * oneMinusDamp) + (last * damp));
    *line = undenormalise (input + (last * feedback));
    return output;
}

// The old sample must be read before its slot is overwritten, because both the new content and the
// result depend on it.
inline float allPassStep (float* line, float input) noexcept
{
    const float buffered = *line;
    *line = undenormalise (input + (buffered * 0.5f));
    return buffered - input;
}

// Copying with memcpy lets x have plain float alignment. Line positions and audio pointers are
// offset by any number of samples, so a 16-byte aligned load could not be assumed.
Lanes loadLanes (const float* x) noexcept
{
    Lanes v;
    std::memcpy (&v, x, sizeof (v));
    return v;
}

void storeLanes (float* x, Lanes v) noexcept { std::memcpy (x, &v, sizeof (v)); }

/** allPassStep on four neighbouring samples, which read and write four places of their own. */
inline Lanes allPassFour (float* line, Lanes input) noexcept
{
    const auto buffered = loadLanes (line);
    auto next = input + (buffered * 0.5f);
    next += 0.1f;
    next -= 0.1f;
    storeLanes (line, next);
    return buffered - input;
}

} // namespace

void CombReverb::Line::setSize (int newSize)
{
    // A line of no samples would never advance; the framework's would divide by zero.
    newSize = juce::jmax (1, newSize);

    // An unchanged size keeps the buffer and the index, but the contents are cleared either way,
    // so setting the sample rate always cuts the tail.
    if (newSize != size)
    {
        index = 0;
        buffer.assign ((size_t) newSize, 0.0f);
        size = newSize;
    }

    clear();
}

void CombReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

// Takes a count of at most untilWrap(), so index reaches size at the furthest and one subtraction
// brings it back to 0. That keeps index below size, which runLength relies on.
void CombReverb::Line::advance (int count) noexcept
{
    index += count;
    if (index >= size)
        index -= size;
}

CombReverb::CombReverb()
{
    // Targets come first, because setSampleRate resets the smoothers and so jumps them to these
    // targets instead of gliding up from zero.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void CombReverb::setParameters (const Parameters& newParameters)
{
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    // Width splits the wet level between a channel's own reverb and the opposite one. Width 1
    // gives wet and 0, full separation; width 0 gives half of wet to both, so the two sides carry
    // the same reverb.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    // Unlike the smoothed values, the input gain switches at once. Frozen, it is 0, so no new
    // sound enters while damping 0 and feedback 1 keep the stored tail circulating without loss.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : 0.015f;
    parameters = newParameters;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * 0.4f);
        // Room size 0 to 1 maps to feedback 0.7 to 0.98, for example 0.5 to 0.84. Staying below 1
        // is what makes the tail die away.
        feedback.setTargetValue (parameters.roomSize * 0.28f + 0.7f);
    }
}

void CombReverb::setSampleRate (double sampleRate)
{
    const int rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Multiplying before dividing keeps the precision, and the division truncates: at 48000
        // the first comb gets 48000 * 1116 / 44100 = 1214 samples.
        combs[0][(size_t) i].setSize ((rate * combTunings[i]) / 44100);
        combs[1][(size_t) i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t) i].setSize ((rate * allPassTunings[i]) / 44100);
        allPasses[1][(size_t) i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, 0.01);
}

// Silences the tail without moving the line indices or the smoothers, so a gain glide in progress
// carries on.
void CombReverb::reset() noexcept
{
    for (auto& channel : combs)
        for (auto& line : channel)
            line.clear();

    for (auto& channel : allPasses)
        for (auto& line : channel)
            line.clear();
}

// Mono ignores the second wet gain because nextGains never steps it there; waiting for it would
// keep mono on the slower path for good.
bool CombReverb::gainsSettled (bool stereo) const noexcept
{
    return ! damping.isSmoothing() && ! feedback.isSmoothing() && ! dryGain.isSmoothing()
           && ! wetGain1.isSmoothing() && ! (stereo && wetGain2.isSmoothing());
}

CombReverb::Gains CombReverb::nextGains (bool stereo) noexcept
{
    // The order the framework steps them in; mono leaves the second wet gain where it is.
    Gains g;
    g.damp = damping.getNextValue();
    g.feedback = feedback.getNextValue();
    g.dry = dryGain.getNextValue();
    g.wet1 = wetGain1.getNextValue();
    g.wet2 = stereo ? wetGain2.getNextValue() : 0.0f;
    return g;
}

// Finds the longest stretch in which every line in use can be addressed as one contiguous piece.
// Since index stays below size, the result is at least 1 when samples remain, so the process loops
// always move forward.
int CombReverb::runLength (int channels, int remaining) const noexcept
{
    int run = remaining;

    for (int c = 0; c < channels; ++c)
    {
        for (const auto& line : combs[(size_t) c])
            run = juce::jmin (run, line.untilWrap());
        for (const auto& line : allPasses[(size_t) c])
            run = juce::jmin (run, line.untilWrap());
    }

    return run;
}

void CombReverb::advanceLines (int channels, int count) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        for (auto& line : combs[(size_t) c])
            line.advance (count);
        for (auto& line : allPasses[(size_t) c])
            line.advance (count);
    }
}

template <bool settled>
void CombReverb::stereoRun (float* left, float* right, int count) noexcept
{
    // Four combs step side by side in each of four lanes of four (left 0-3, left 4-7, right 0-3,
    // right 4-7): each lane does the scalar step's operations in its order, so the samples stay the
    // same; the sums over the combs stay scalar, in comb order.
    constexpr int groups = 4;
    float* line[groups][4];
    for (size_t g = 0; g < (size_t) groups; ++g)
        for (size_t k = 0; k < 4; ++k)
        {
            // Group g / 2 is the channel and g % 2 its half: g = 3, k = 1 selects the right
            // channel's comb 5.
            auto& comb = combs[g / 2][(g % 2) * 4 + k];
            line[g][k] = comb.buffer.data() + comb.index;
        }

    Lanes last[groups];
    for (size_t g = 0; g < (size_t) groups; ++g)
    {
        const auto& channel = combs[g / 2];
        const auto first = (g % 2) * 4;
        last[g] = Lanes { channel[first].last, channel[first + 1].last, channel[first + 2].last,
                          channel[first + 3].last };
    }

    float* passLeft[numAllPasses];
    float* passRight[numAllPasses];
    for (size_t j = 0; j < (size_t) numAllPasses; ++j)
    {
        passLeft[j] = allPasses[0][j].buffer.data() + allPasses[0][j].index;
        passRight[j] = allPasses[1][j].buffer.data() + allPasses[1][j].index;
    }

    Gains g {};
    int i = 0;

    if constexpr (settled)
    {
        g = nextGains (true);

        // Settled, four samples at a time: the combs' and all-passes' reads and writes as runs, the
        // sums over the combs and the all-passes on four samples at once, and only the damping
        // filters' running sums stepped sample by sample, across the combs in lanes.
        const float oneMinusDamp = 1.0f - g.damp;

        // Four samples can go together because a slot written here is not read again until its
        // line has wrapped, and no line wraps within a run. A count of 10 takes two passes and
        // leaves 2 samples to the loop below.
        for (; i + 4 <= count; i += 4)
        {
            const auto in = loadLanes (left + i) + loadLanes (right + i);
            const auto input = in * gain;
            Lanes outLeft {}, outRight {};

            for (size_t q = 0; q < (size_t) groups; ++q)
            {
                Lanes o[4];

                for (size_t k = 0; k < 4; ++k)
                    o[k] = loadLanes (line[q][k] + i);

                for (size_t k = 0; k < 4; ++k)
                {
                    // Summed before the transpose, which rearranges o in place. Groups 0 and 1,
                    // then 2 and 3, add the combs in the order 0 to 7, which fixes the rounding.
                    if (q < 2)
                        outLeft += o[k];
                    else
                        outRight += o[k];
                }

                hxv::lanes::transposeFour (o[0], o[1], o[2], o[3]); // now sample by sample, the four combs in lanes
                Lanes fed[4];

                for (int j = 0; j < 4; ++j)
                {
                    // Each step needs the previous sample's filter state, so j must run in time
                    // order; the lanes here are combs, not samples.
                    auto l = (o[j] * oneMinusDamp) + (last[q] * g.damp);
                    l += 0.1f;
                    l -= 0.1f;
                    last[q] = l;
                    auto f = input[j] + (l * g.feedback);
                    f += 0.1f;
                    f -= 0.1f;
                    fed[j] = f;
                }

                // Turns the results back from one vector per sample to one per comb, ready to be
                // written as four neighbouring samples of each line.
                hxv::lanes::transposeFour (fed[0], fed[1], fed[2], fed[3]);

                for (size_t k = 0; k < 4; ++k)
                    storeLanes (line[q][k] + i, fed[k]);
            }

            for (size_t j = 0; j < (size_t) numAllPasses; ++j)
            {
                outLeft = allPassFour (passLeft[j] + i, outLeft);
                outRight = allPassFour (passRight[j] + i, outRight);
            }

            storeLanes (left + i, outLeft * g.wet1 + outRight * g.wet2 + loadLanes (left + i) * g.dry);
            storeLanes (right + i, outRight * g.wet1 + outLeft * g.wet2 + loadLanes (right + i) * g.dry);
        }
    }

    // Handles every sample while gains glide, and when settled the up to three left over, which
    // reuse the gains already read.
    for (; i < count; ++i)
    {
        if constexpr (! settled)
            g = nextGains (true);

        const float input = (left[i] + right[i]) * gain;
        const float oneMinusDamp = 1.0f - g.damp;
        Lanes outputs[groups];

        for (int q = 0; q < groups; ++q)
        {
            const Lanes output { line[q][0][i], line[q][1][i], line[q][2][i], line[q][3][i] };
            outputs[q] = output;
            // The framework's denormal guard, which also rounds: + 0.1, then - 0.1.
            auto l = (output * oneMinusDamp) + (last[q] * g.damp);
            l += 0.1f;
            l -= 0.1f;
            last[q] = l;
            auto fed = input + (l * g.feedback);
            fed += 0.1f;
            fed -= 0.1f;
            for (int k = 0; k < 4; ++k)
                line[q][k][i] = fed[k];
        }

        float outLeft = 0.0f, outRight = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            // Comb k sits in lane k % 4 of its group: k = 5 reads outputs[1][1] for the left and
            // outputs[3][1] for the right.
            outLeft += outputs[k / 4][k % 4];
            outRight += outputs[2 + k / 4][k % 4];
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            outLeft = allPassStep (passLeft[j] + i, outLeft);
            outRight = allPassStep (passRight[j] + i, outRight);
        }

        left[i] = outLeft * g.wet1 + outRight * g.wet2 + left[i] * g.dry;
        right[i] = outRight * g.wet1 + outLeft * g.wet2 + right[i] * g.dry;
    }

    // The next run reloads the filter state from the lines, so skipping this would restart the
    // damping from an old value and break the tail at each run border.
    for (size_t q = 0; q < (size_t) groups; ++q)
    {
        for (size_t k = 0; k < 4; ++k)
            combs[q / 2][(q % 2) * 4 + k].last = last[q][k];
    }
}

template <bool settled>
void CombReverb::monoRun (float* samples, int count) noexcept
{
    float* comb[numCombs];
    float last[numCombs];
    float* pass[numAllPasses];

    for (size_t j = 0; j < (size_t) numCombs; ++j)
    {
        comb[j] = combs[0][j].buffer.data() + combs[0][j].index;
        last[j] = combs[0][j].last;
    }

    for (size_t j = 0; j < (size_t) numAllPasses; ++j)
        pass[j] = allPasses[0][j].buffer.data() + allPasses[0][j].index;

    Gains g {};
    if constexpr (settled)
        g = nextGains (false);

    for (int i = 0; i < count; ++i)
    {
        if constexpr (! settled)
            g = nextGains (false);

        const float input = samples[i] * gain;
        const float oneMinusDamp = 1.0f - g.damp;
        float output = 0.0f;

        for (int j = 0; j < numCombs; ++j)
            output += combStep (comb[j] + i, last[j], input, g.damp, oneMinusDamp, g.feedback);

        for (int j = 0; j < numAllPasses; ++j)
            output = allPassStep (pass[j] + i, output);

        samples[i] = output * g.wet1 + samples[i] * g.dry;
    }

    for (size_t j = 0; j < (size_t) numCombs; ++j)
        combs[0][j].last = last[j];
}

void CombReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // A line wrap anywhere ends the run. Smoothing is tested afresh each time, so a glide that
        // ends inside a run finishes it sample by sample and the next run can take the settled
        // path.
        const int run = runLength (2, numSamples - done);

        if (gainsSettled (true))
            stereoRun<true> (left + done, right + done, run);
        else
            stereoRun<false> (left + done, right + done, run);

        // Must follow the run, which addresses its samples from the old index.
        advanceLines (2, run);
        done += run;
    }
}

// Uses the first channel's lines alone; the second channel's keep their contents and index until
// the next stereo call.
void CombReverb::processMono (float* samples, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int run = runLength (1, numSamples - done);

        if (gainsSettled (false))
            monoRun<true> (samples + done, run);
        else
            monoRun<false> (samples + done, run);

        advanceLines (1, run);
        done += run;
    }
}
} // namespace Audio
