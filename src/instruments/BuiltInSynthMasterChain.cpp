#include "instruments/BuiltInSynthMasterChain.h"

#include <algorithm>
#include <cstring>

namespace hxv
{
namespace
{
constexpr int reverbBaseLengths[4] = { 2203, 2819, 3571, 4339 };

float limit (float value, float low, float high) noexcept { return juce::jlimit (low, high, value); }

void setChorus (SynthChorus& chorus, float rate, float depth, float centreMs, float feedback, float mix)
{
    chorus.setRate (limit (rate, 0.05f, 10.0f));
    chorus.setDepth (limit (depth, 0.0f, 1.0f));
    chorus.setCentreDelay (limit (centreMs, 2.0f, 35.0f));
    chorus.setFeedback (limit (feedback, -0.5f, 0.5f));
    chorus.setMix (limit (mix, 0.0f, 1.0f));
}

/** Silences what is not finite and, when asked, limits the rest to ±1, four samples at a time (in the
    DC blocker's running loop the compares would be branches). */
void makeFinite (float* x, int n, bool limitToOne) noexcept
{
    using Lanes = synthdsp::FloatLanes;
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        Lanes v;
        std::memcpy (&v, x + i, sizeof (v));
        const Lanes one = Lanes {} + 1.0f, zero {};
        const auto kept = limitToOne ? (v < -one ? -one : (one < v ? one : v)) : v;
        v = v - v == zero ? kept : zero; // infinities and NaNs give NaN here
        std::memcpy (x + i, &v, sizeof (v));
    }

    for (; i < n; ++i)
        x[i] = std::isfinite (x[i]) ? (limitToOne ? juce::jlimit (-1.0f, 1.0f, x[i]) : x[i]) : 0.0f;
}
} // namespace

void BuiltInSynthMasterChain::prepare (double newSampleRate)
{
    sampleRate = synthdsp::rateOrDefault (newSampleRate);

    chorusLeft.prepare (sampleRate);
    chorusRight.prepare (sampleRate);

    int longest = 0;

    for (int i = 0; i < 4; ++i)
    {
        reverbLengths[i] = juce::jmax (64, juce::roundToInt (reverbBaseLengths[i] * sampleRate / 44100.0));
        longest = juce::jmax (longest, reverbLengths[i]);
    }

    reverbSize = juce::jlimit (4096, 32768, juce::nextPowerOfTwo (longest + 16));
    reverbMask = reverbSize - 1;

    // Above about 330 kHz the lines would be longer than the largest buffer; shorten them rather
    // than read around the ring.
    for (auto& length : reverbLengths)
        length = juce::jmin (length, reverbSize - 16);

    reverbLines.assign ((size_t) reverbSize * 4, 0.0f);
    reverbWrite = 0;

    outputFilterLeft.set (sampleRate, 16000.0, 0.707);
    outputFilterRight.set (sampleRate, 16000.0, 0.707);
    subProtectionFilters = false;
    dcCoefficient = (float) juce::jlimit (0.9, 0.9995, 1.0 - synthdsp::twoPi * 14.0 / sampleRate);
    clear();
}

void BuiltInSynthMasterChain::setFromRecord (const BuiltInSynthPresetRecord& r)
{
    toneLeft.set (sampleRate, r.toneEqHz, r.toneEqQ, r.toneEqGainDb);
    toneRight.set (sampleRate, r.toneEqHz, r.toneEqQ, r.toneEqGainDb);
    toneLeft.clear();
    toneRight.clear();

    const auto rate = limit (r.chorusRateHz, 0.05f, 10.0f);
    const auto centre = limit (r.chorusCentreDelayMs, 2.0f, 35.0f);
    const auto mix = limit (r.chorusMix, 0.0f, 1.0f);
    setChorus (chorusLeft, rate, r.chorusDepth, centre, r.chorusFeedback, mix);
    setChorus (chorusRight, 1.17f * rate, r.chorusDepth, centre + 2.1f, r.chorusFeedback, mix);
    cachedChorusMix = mix;
}

void BuiltInSynthMasterChain::clear()
{
    toneLeft.clear();
    toneRight.clear();
    outputFilterLeft.clear();
    outputFilterRight.clear();
    chorusLeft.reset();
    chorusRight.reset();
    std::fill (reverbLines.begin(), reverbLines.end(), 0.0f);
    std::fill (std::begin (reverbDamp), std::end (reverbDamp), 0.0f);
    reverbWrite = 0;
    dcInLeft = dcOutLeft = dcInRight = dcOutRight = 0.0f;
    followerLeft = followerRight = 0.0f;
    smoothedVolume = smoothedExpression = 1.0f;
}

float BuiltInSynthMasterChain::reverbWet (float space) noexcept
{
    return space > 0.005f ? 1.35f * space * space : 0.0f;
}

float BuiltInSynthMasterChain::reverbFeedback (float space) noexcept
{
    return juce::jlimit (0.0f, 0.89f, 0.4f * space + 0.5f);
}

float BuiltInSynthMasterChain::clipDrive (float outputDrive, float drive) noexcept
{
    auto clip = juce::jmin (juce::jmax (0.0f, outputDrive - 1.0f), 0.14f) * juce::jlimit (0.0f, 1.0f, drive / 0.3f)
                + 1.0f;
    const auto m = juce::jlimit (0.0f, 1.0f, (drive - 0.3f) / 0.7f);

    if (m > 0.0f)
        clip += 0.35f * m * m;

    return clip;
}

float BuiltInSynthMasterChain::chorusMixFor (const BuiltInSynthPresetRecord& r, const float* macros,
                                             bool overridden) noexcept
{
    if (r.voiceModel() == drumsModel)
        return 0.0f;

    const auto limitMix = overridden ? 1.0f : 0.55f;
    const auto sum = juce::jmax (0.0f, macros[7] - r.macroDefaults[7]) * 0.22f + r.chorusMix;
    return juce::jmin (limitMix, juce::jmax (0.0f, sum));
}

void BuiltInSynthMasterChain::process (float* left, float* right, int n, const ChunkInput& input)
{
    const auto& r = *input.record;

    // A non-finite sample would circulate in the chorus and reverb lines and silence the instrument
    // until the next all-sound-off; it is dropped here instead.
    makeFinite (left, n, false);
    makeFinite (right, n, false);

    if (input.anyVoiceActive && toneLeft.enabled)
    {
        auto eqLeft = toneLeft, eqRight = toneRight; // locals, which the sample stores cannot alias

        for (int i = 0; i < n; ++i)
        {
            left[i] = eqLeft.process (left[i]);
            right[i] = eqRight.process (right[i]);
        }

        toneLeft = eqLeft;
        toneRight = eqRight;
    }

    const auto mix = chorusMixFor (r, input.macros, input.chorusMixOverridden);

    if (std::abs (mix - cachedChorusMix) > 0.002f)
    {
        chorusLeft.setMix (mix);
        chorusRight.setMix (mix);
        cachedChorusMix = mix;
    }

    if (mix > 0.001f)
    {
        SynthChorus::processPair (chorusLeft, left, chorusRight, right, n);
    }

    const auto space = input.macros[7];
    const auto wet = reverbWet (space);

    if (wet > 0.0005f)
        processReverb (left, right, n, wet, reverbFeedback (space));

    processOutput (left, right, n, input);
}

void BuiltInSynthMasterChain::processReverb (float* left, float* right, int n, float wet, float feedback) noexcept
{
    if (reverbLines.empty())
        return;

    float* lines[4];

    for (size_t i = 0; i < 4; ++i)
        lines[i] = reverbLines.data() + i * (size_t) reverbSize;

    const auto m = juce::jlimit (0.0f, 0.89f, feedback);

    // The four lines' damping filters step side by side in lanes. Locals for the running state: the
    // line stores could otherwise alias it.
    using Lanes = synthdsp::FloatLanes;
    Lanes d { reverbDamp[0], reverbDamp[1], reverbDamp[2], reverbDamp[3] };
    const int lengths[4] = { reverbLengths[0], reverbLengths[1], reverbLengths[2], reverbLengths[3] };
    const auto mask = reverbMask;
    auto write = reverbWrite;

    for (int s = 0; s < n; ++s)
    {
        const auto inL = left[s], inR = right[s];
        const Lanes taps { lines[0][(write - lengths[0]) & mask], lines[1][(write - lengths[1]) & mask],
                           lines[2][(write - lengths[2]) & mask], lines[3][(write - lengths[3]) & mask] };
        // The taps' share is taken off the running chain, which then waits on one product and sum.
        d = 0.22f * d + 0.78f * taps;

        // Each line is fed by the next two, 0.62 and 0.38, and by its share of the input.
        const auto next = __builtin_shufflevector (d, d, 1, 2, 3, 0);
        const auto afterNext = __builtin_shufflevector (d, d, 2, 3, 0, 1);
        const auto fed = (0.62f * next + 0.38f * afterNext) * m + Lanes { inL, inR, 0.78f * inL, 0.22f * inL };
        lines[0][write] = fed[0];
        lines[1][write] = fed[1];
        lines[2][write] = fed[2] + 0.22f * inR;
        lines[3][write] = fed[3] + 0.78f * inR;
        write = (write + 1) & mask;

        left[s] = (0.62f * d[0] + 0.52f * d[2]) * wet + inL;
        right[s] = (0.52f * d[3] + 0.62f * d[1]) * wet + inR;
    }

    for (int i = 0; i < 4; ++i)
        reverbDamp[i] = d[i];
    reverbWrite = write;
}

void BuiltInSynthMasterChain::processOutput (float* left, float* right, int n, const ChunkInput& input) noexcept
{
    const auto& r = *input.record;
    const auto drive = input.macros[2];
    const auto gain = r.outputLevel;
    const auto m = juce::jlimit (0.0f, 1.0f, (drive - 0.3f) / 0.7f);
    const auto clip = clipDrive (r.outputDrive, drive);
    const auto mix = m > 0.0f ? juce::jlimit (0.0f, 1.0f, (1.35f - 0.35f * m) * m) : 0.0f;
    const auto u = m > 0.0f ? 2.2f * m * m + 0.85f * m : 0.0f;
    const auto subProtection = r.subSineMix > 0.1f && mix > 0.0001f;

    if (subProtection != subProtectionFilters)
    {
        const auto frequency = subProtection ? 320.0 : 16000.0;
        outputFilterLeft.set (sampleRate, frequency, 0.707);
        outputFilterRight.set (sampleRate, frequency, 0.707);
        subProtectionFilters = subProtection;
    }

    const auto c = input.smoothing;

    // The running states are kept in locals: stores through left and right could otherwise alias
    // them, and each sample would wait on a store and reload of the one before.
    float gainCurve[chunkSize];
    auto volumeState = smoothedVolume, expressionState = smoothedExpression;

    // A smoothed level whose next step rounds back to itself stays there for the whole chunk, so the
    // gain is one figure and its two serial chains need not run.
    if (volumeState + (input.volume - volumeState) * c == volumeState
        && expressionState + (input.expression - expressionState) * c == expressionState)
    {
        std::fill (gainCurve, gainCurve + n, volumeState * gain * expressionState);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            volumeState += (input.volume - volumeState) * c;
            expressionState += (input.expression - expressionState) * c;
            gainCurve[i] = volumeState * gain * expressionState;
        }

        smoothedVolume = volumeState;
        smoothedExpression = expressionState;
    }

    // Both ways of the follower are worked out and one is kept: the choice then waits on the compare
    // alone, not the compare and the product after it, which shortens each sample's link. Both
    // channels step in one vector, whose select is a mask: as scalars the compiler made the choice
    // a branch, which the signal mispredicts at every other sample.
    using Pair = synthdsp::FloatLanes;
    Pair levelState { followerLeft, followerRight, 0.0f, 0.0f };

    auto follow = [&levelState] (float leftLevel, float rightLevel) noexcept
    {
        const Pair level { std::abs (leftLevel), std::abs (rightLevel), 0.0f, 0.0f };
        const auto rising = levelState * 0.92f + level * 0.08f, falling = levelState * 0.9992f + level * 0.0008f;
        levelState = level > levelState ? rising : falling;
    };

    auto inLeft = dcInLeft, outStateLeft = dcOutLeft, inRight = dcInRight, outStateRight = dcOutRight;
    const auto dc = dcCoefficient;

    auto blockDc = [&] (float yLeft, float yRight, int i) noexcept
    {
        const auto outLeft = yLeft - inLeft + dc * outStateLeft;
        const auto outRight = yRight - inRight + dc * outStateRight;
        inLeft = yLeft;
        inRight = yRight;
        outStateLeft = outLeft;
        outStateRight = outRight;
        left[i] = outLeft;
        right[i] = outRight;
    };

    const auto saturate = u > 0.0001f;
    const auto clipOn = clip > 1.001f && std::tanh (clip) > 0.00001f;

    if (! saturate && ! clipOn)
    {
        // Nothing between the gain and the DC blocker: one pass, so that the follower's and the
        // blocker's chains overlap instead of running one after the other.
        for (int i = 0; i < n; ++i)
        {
            const auto yLeft = left[i] * gainCurve[i], yRight = right[i] * gainCurve[i];
            follow (yLeft, yRight);
            blockDc (yLeft, yRight, i);
        }
    }
    else
    {
        const auto satNorm = 1.0f / std::sqrt (0.34f * u * u + 1.0f);
        const auto inverseTanhUnit = 1.0f / std::tanh (1.55f); // a product in the loop, not a quotient
        const auto clipNorm = clipOn ? 1.0f / std::tanh (clip) : 1.0f;

        // Three passes: gain and envelope follower (a running state), the saturation and clipper
        // (independent from sample to sample, so the processor overlaps them), then the DC blocker
        // (a running state again). The running states step both channels in one loop, so that the
        // two independent chains overlap instead of each waiting on its own previous sample.
        alignas (16) float normsLeft[chunkSize + 4], normsRight[chunkSize + 4];

        for (int i = 0; i < n; ++i)
        {
            left[i] *= gainCurve[i];
            right[i] *= gainCurve[i];
            follow (left[i], right[i]);
            normsLeft[i] = juce::jmax (levelState[0], 0.015f);
            normsRight[i] = juce::jmax (levelState[1], 0.015f);
        }

        // The saturation and the clipper run four samples at a time, on copies padded to a whole
        // number of lanes (the pad divides by the follower's floor, so it stays finite).
        using Lanes = synthdsp::FloatLanes;
        constexpr int laneCount = 4;
        const auto padded = (n + laneCount - 1) / laneCount * laneCount;

        auto shape = [&] (float* x, float* norms, synthdsp::Svf& filter)
        {
            alignas (16) float in[chunkSize + laneCount];
            std::copy (x, x + n, in);
            std::fill (in + n, in + padded, 0.0f);
            std::fill (norms + n, norms + padded, 0.015f);

            if (saturate)
            {
                alignas (16) float saturated[chunkSize + laneCount];

                for (int i = 0; i < padded; i += laneCount)
                {
                    Lanes value, norm;
                    std::memcpy (&value, in + i, sizeof (value));
                    std::memcpy (&norm, norms + i, sizeof (norm));
                    auto f = value / norm;
                    f = f < -1.45f ? Lanes {} - 1.45f : f;
                    f = 1.45f < f ? Lanes {} + 1.45f : f;
                    const auto p = ((4.0f * f * f - 3.0f) * f * 0.35f * 0.95f + (f * f - 0.5f) * 0.65f) * u + f;
                    const auto out = synthdsp::tanhLanes (1.55f * p * satNorm) * (norm * inverseTanhUnit);
                    std::memcpy (saturated + i, &out, sizeof (out));
                }

                if (subProtection)
                {
                    auto state = filter;

                    for (int i = 0; i < n; ++i)
                    {
                        // Only the part of the saturation above the sub goes in: the low end stays clean.
                        const auto difference = saturated[i] - x[i];
                        state.tick (difference);
                        x[i] += state.highFor (difference) * mix * 2.45f;
                    }

                    filter = state;
                }
                else
                {
                    for (int i = 0; i < n; ++i)
                        x[i] = saturated[i] * mix + (1.0f - mix) * x[i];
                }
            }

            if (clipOn)
            {
                std::copy (x, x + n, in);

                for (int i = 0; i < padded; i += laneCount)
                {
                    Lanes value;
                    std::memcpy (&value, in + i, sizeof (value));
                    const auto out = synthdsp::tanhLanes (value * clip) * clipNorm;
                    std::memcpy (in + i, &out, sizeof (out));
                }

                std::copy (in, in + n, x);
            }
        };

        shape (left, normsLeft, outputFilterLeft);
        shape (right, normsRight, outputFilterRight);

        for (int i = 0; i < n; ++i)
            blockDc (left[i], right[i], i);
    }

    followerLeft = levelState[0];
    followerRight = levelState[1];

    makeFinite (left, n, true);
    makeFinite (right, n, true);
    dcInLeft = inLeft;
    dcOutLeft = outStateLeft;
    dcInRight = inRight;
    dcOutRight = outStateRight;

    // A NaN that reached the DC blocker would stay in its state; start it over.
    if (! std::isfinite (dcOutLeft + dcInLeft + followerLeft))
    {
        dcInLeft = dcOutLeft = followerLeft = 0.0f;
        outputFilterLeft.clear();
    }

    if (! std::isfinite (dcOutRight + dcInRight + followerRight))
    {
        dcInRight = dcOutRight = followerRight = 0.0f;
        outputFilterRight.clear();
    }
}
} // namespace hxv
