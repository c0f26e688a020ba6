#include "dsp/PeakCompressor.h"

#include "dsp/VectorMath.h"

#include <cmath>
#include <cstdint>

namespace Audio
{
namespace
{
    using namespace VectorMath;

    // Short, so that a run below the threshold skips the gain, and the staggered series form
    // shares its loop for all but one run of a block.
    constexpr int runLength = 64;

    /*  x^exponent for a positive, finite x and an exponent in (-1, 0], as 2^(exponent * log2 x).
        The mantissa of x is kept within [0.71, 1.42) and its log2 comes from the series of atanh;
        2^f on [-0.5, 0.5] is the classic single-precision minimax polynomial. The result is within
        two rounding steps of the exact power (a few parts in 10^7). Plain float arithmetic and bit
        moves, so a loop of it runs on vectors. */
    inline float powerOf (float x, float exponent) noexcept
    {
        // Integer steps only up to the mantissa: a conditional float operation would keep the
        // compiler from running the loop on vectors.
        const std::int32_t bits = bitsOf (x);
        const std::int32_t mantissaBits = (bits & 0x007fffff) | 0x3f800000;
        const std::int32_t upperHalf = mantissaBits > 0x3fb504f3 ? 1 : 0; // above sqrt 2: halve it
        std::int32_t octave = ((bits >> 23) & 0xff) - 127 + upperHalf;
        octave = octave > 125 ? 125 : octave; // keeps 2^y a normal float; only x above 1e37 is changed
        const float m = floatFromBits (mantissaBits - (upperHalf << 23));

        // log2 m = (2 / ln 2) atanh s with s = (m - 1) / (m + 1), |s| < 0.172.
        const float s = (m - 1.0f) / (m + 1.0f);
        const float z = s * s;
        const float log2m = s * (2.8853900817779268f + z * (0.9617966939259756f + z * (0.5770780163555854f
                                 + z * (0.4121985831111324f + z * 0.3205988979753252f))));

        // exponent * octave is taken exactly: the exponent's upper 12 bits times an integer below
        // 2^8 fit a float, and the rest is small enough for the float rounding to vanish.
        const float exponentHigh = floatFromBits (bitsOf (exponent) & (std::int32_t) 0xfffff000);
        const float exponentLow = exponent - exponentHigh;
        const float coarse = exponentHigh * (float) octave;
        const float fine = exponentLow * (float) octave + exponent * log2m;
        constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
        const float whole = ((coarse + fine) + roundingShift) - roundingShift; // within [-126, 127]
        const float f = (coarse - whole) + fine;

        float p = 1.535336188319500e-4f;
        p = p * f + 1.339887440266574e-3f;
        p = p * f + 9.618437357674640e-3f;
        p = p * f + 5.550332471162809e-2f;
        p = p * f + 2.402264791363012e-1f;
        p = p * f + 6.931472028550421e-1f;
        p = p * f + 1.0f;

        return p * floatFromBits (((std::int32_t) whole + 127) << 23);
    }

    /*  The peak follower of one channel: level = input + c * (level - input), with c the attack
        coefficient while the input is above the level and the release coefficient otherwise.
        Each lane is one channel of one compressor over a run; the lanes' recursions are
        independent, so running them in one loop overlaps their latencies, and the result of each
        is the same float as on its own. */
    template <int numLanes>
    void followLanes (const float* const* inputs, float* const* levels, float* const* states, const float* attacks,
                      const float* releases, float* const* highest, int numSamples) noexcept
    {
        // Local copies: the level stores could otherwise alias them, and reloading the
        // coefficients would sit on the recursion's path.
        const float* in[numLanes];
        float* out[numLanes];
        float y[numLanes], top[numLanes], attack[numLanes], release[numLanes];

        for (int lane = 0; lane < numLanes; ++lane)
        {
            in[lane] = inputs[lane];
            out[lane] = levels[lane];
            y[lane] = *states[lane];
            top[lane] = *highest[lane];
            attack[lane] = attacks[lane];
            release[lane] = releases[lane];
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (int lane = 0; lane < numLanes; ++lane)
            {
                const float input = std::abs (in[lane][i]);
                const float c = input > y[lane] ? attack[lane] : release[lane];
                y[lane] = input + c * (y[lane] - input);
                out[lane][i] = y[lane];
                top[lane] = y[lane] > top[lane] ? y[lane] : top[lane];
            }
        }

        for (int lane = 0; lane < numLanes; ++lane)
        {
            *states[lane] = y[lane];
            *highest[lane] = top[lane];
        }
    }

    /** Up to four lanes, gathered from one or two compressors. */
    struct Lanes
    {
        static constexpr int capacity = 4;
        const float* inputs[capacity] = {};
        float* levels[capacity] = {};
        float* states[capacity] = {};
        float attacks[capacity] = {}, releases[capacity] = {};
        float* highest[capacity] = {};
        int count = 0;

        void add (const float* input, float* levelsOut, float* state, float attack, float release, float* top) noexcept
        {
            jassert (count < capacity);
            inputs[count] = input;
            levels[count] = levelsOut;
            states[count] = state;
            attacks[count] = attack;
            releases[count] = release;
            highest[count] = top;
            ++count;
        }

        void follow (int numSamples) noexcept
        {
            switch (count)
            {
                case 1: followLanes<1> (inputs, levels, states, attacks, releases, highest, numSamples); break;
                case 2: followLanes<2> (inputs, levels, states, attacks, releases, highest, numSamples); break;
                case 3: followLanes<3> (inputs, levels, states, attacks, releases, highest, numSamples); break;
                case 4: followLanes<4> (inputs, levels, states, attacks, releases, highest, numSamples); break;
                default: break;
            }
        }
    };

    /** The levels of one compressor over one run of samples. */
    struct Run
    {
        float levels[PeakCompressor::maximumChannels][runLength];
        float* levelPointers[PeakCompressor::maximumChannels] = { levels[0], levels[1] };
        float highest[PeakCompressor::maximumChannels] = {};
        int start = 0, length = 0;

        void begin (int newStart, int newLength) noexcept
        {
            start = newStart;
            length = newLength;
            highest[0] = highest[1] = 0.0f;
        }
    };

    ORVANE_VECTOR_CLONES void gainRun (float* samples, const float* levels, int numSamples, float threshold, float thresholdInverse,
                  float exponent) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Below the threshold the gain is exactly 1.
            const float power = powerOf (levels[i] * thresholdInverse, exponent);
            samples[i] = choose (levels[i] < threshold, 1.0f, power) * samples[i];
        }
    }
} // namespace

PeakCompressor::PeakCompressor()
{
    update();
}

void PeakCompressor::setThreshold (float decibels)
{
    thresholdDb = decibels;
    update();
}

void PeakCompressor::setRatio (float newRatio)
{
    jassert (newRatio >= 1.0f);
    ratio = newRatio;
    update();
}

void PeakCompressor::setAttack (float milliseconds)
{
    attackTime = milliseconds;
    update();
}

void PeakCompressor::setRelease (float milliseconds)
{
    releaseTime = milliseconds;
    update();
}

void PeakCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0.0);
    sampleRate = spec.sampleRate;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    update();
    reset();
}

void PeakCompressor::reset() noexcept
{
    level[0] = level[1] = 0.0f;
}

float PeakCompressor::coefficientFor (float milliseconds) const noexcept
{
    return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / milliseconds);
}

void PeakCompressor::update()
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCoefficient = coefficientFor (attackTime);
    releaseCoefficient = coefficientFor (releaseTime);
}

void PeakCompressor::applyGain (float* const* channels, int numChannels, int start, int numSamples,
                                float* const* levels, const float* highest) const noexcept
{
    // A ratio of 1 gives a gain of exactly 1, and so does a run that stays below the threshold.
    const float exponent = ratioInverse - 1.0f;

    if (exponent == 0.0f)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        if (highest[ch] >= threshold)
            gainRun (channels[ch] + start, levels[ch], numSamples, threshold, thresholdInverse, exponent);
}

void PeakCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    float* channels[maximumChannels] = {};
    const int numChannels = (int) juce::jmin ((size_t) maximumChannels, block.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = block.getChannelPointer ((size_t) ch);

    process (channels, numChannels, (int) block.getNumSamples());
}

void PeakCompressor::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    jassert (numChannels <= maximumChannels);
    numChannels = juce::jmin (numChannels, maximumChannels);
    Run run;

    for (int start = 0; start < numSamples; start += runLength)
    {
        run.begin (start, juce::jmin (runLength, numSamples - start));
        Lanes lanes;

        for (int ch = 0; ch < numChannels; ++ch)
            lanes.add (channels[ch] + start, run.levels[ch], &level[ch], attackCoefficient, releaseCoefficient,
                       &run.highest[ch]);

        lanes.follow (run.length);
        applyGain (channels, numChannels, start, run.length, run.levelPointers, run.highest);
    }
}

void PeakCompressor::processInSeries (PeakCompressor& first, PeakCompressor& second, float* const* channels,
                                      int numChannels, int numSamples) noexcept
{
    jassert (numChannels <= maximumChannels);
    numChannels = juce::jmin (numChannels, maximumChannels);

    if (numSamples <= 0 || numChannels <= 0)
        return;

    auto addLanes = [channels, numChannels] (Lanes& lanes, PeakCompressor& compressor, Run& run, int offset)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            lanes.add (channels[ch] + run.start + offset, run.levels[ch] + offset, &compressor.level[ch],
                       compressor.attackCoefficient, compressor.releaseCoefficient, &run.highest[ch]);
    };

    auto finish = [channels, numChannels] (PeakCompressor& compressor, Run& run)
    {
        compressor.applyGain (channels, numChannels, run.start, run.length, run.levelPointers, run.highest);
    };

    // The second stage follows each run once the first has applied its gain there, one run
    // behind, so the two stages' followers run together everywhere but at the two ends.
    Run ahead, behind;
    ahead.begin (0, juce::jmin (runLength, numSamples));
    {
        Lanes lanes;
        addLanes (lanes, first, ahead, 0);
        lanes.follow (ahead.length);
        finish (first, ahead);
    }

    while (ahead.start + ahead.length < numSamples)
    {
        behind.begin (ahead.start, ahead.length);
        const int next = ahead.start + ahead.length;
        ahead.begin (next, juce::jmin (runLength, numSamples - next));

        Lanes together;
        addLanes (together, first, ahead, 0);
        addLanes (together, second, behind, 0);
        together.follow (ahead.length);

        if (behind.length > ahead.length)
        {
            Lanes rest;
            addLanes (rest, second, behind, ahead.length);
            rest.follow (behind.length - ahead.length);
        }

        finish (first, ahead);
        finish (second, behind);
    }

    behind.begin (ahead.start, ahead.length);
    Lanes last;
    addLanes (last, second, behind, 0);
    last.follow (behind.length);
    finish (second, behind);
}
} // namespace Audio
