#include "instruments/BuiltInSynthMasterChain.h"

#include "dsp/LaneTranspose.h"

#include <algorithm>
#include <cstring>

// The master chain's reverb and output stage: gain, envelope follower, saturation, clipper and DC
// blocker, four samples at a time where a chunk allows.
namespace hxv
{
namespace
{
synthdsp::FloatLanes loadLanes (const float* x) noexcept
{
    synthdsp::FloatLanes v;
    std::memcpy (&v, x, sizeof (v));
    return v;
}

void storeLanes (float* x, synthdsp::FloatLanes v) noexcept { std::memcpy (x, &v, sizeof (v)); }

/** Four samples' (left, right) pairs, each in the first two lanes of its own value, as four left
    samples and four right ones. */
void pairsToChannels (synthdsp::FloatLanes p0, synthdsp::FloatLanes p1, synthdsp::FloatLanes p2,
                      synthdsp::FloatLanes p3, synthdsp::FloatLanes& left, synthdsp::FloatLanes& right) noexcept
{
    const auto low = __builtin_shufflevector (p0, p1, 0, 4, 1, 5), high = __builtin_shufflevector (p2, p3, 0, 4, 1, 5);
    left = __builtin_shufflevector (low, high, 0, 1, 4, 5);
    right = __builtin_shufflevector (low, high, 2, 3, 6, 7);
}

synthdsp::FloatLanes absLanes (synthdsp::FloatLanes v) noexcept
{
    synthdsp::IntLanes bits;
    std::memcpy (&bits, &v, sizeof (v));
    bits &= 0x7fffffff;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}
} // namespace

BuiltInSynthMasterChain::ReverbRun BuiltInSynthMasterChain::startReverb (float wet, float feedback) noexcept
{
    ReverbRun run;

    for (size_t i = 0; i < 4; ++i)
    {
        run.lines[i] = reverbLines.data() + i * (size_t) reverbSize;
        run.lengths[i] = reverbLengths[i];
    }

    run.damp = synthdsp::FloatLanes { reverbDamp[0], reverbDamp[1], reverbDamp[2], reverbDamp[3] };
    run.mask = reverbMask;
    run.write = reverbWrite;
    run.wet = wet;
    run.feedback = juce::jlimit (0.0f, 0.89f, feedback);
    return run;
}

void BuiltInSynthMasterChain::finishReverb (const ReverbRun& run) noexcept
{
    for (int i = 0; i < 4; ++i)
        reverbDamp[i] = run.damp[i];
    reverbWrite = run.write;
}

void BuiltInSynthMasterChain::processOutput (float* left, float* right, int n, const ChunkInput& input,
                                             float wet, float feedback) noexcept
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

    // The clip drive holds while the drive macro does, and so does its tanh.
    if (clip != keptClip)
    {
        keptClip = clip;
        keptClipTanh = std::tanh (clip);
    }

    OutputShape shape;
    shape.saturate = u > 0.0001f;
    shape.clipOn = clip > 1.001f && keptClipTanh > 0.00001f;
    shape.subProtection = subProtection;
    shape.mix = mix;
    shape.u = u;
    shape.clip = clip;

    if (shape.saturate)
        shape.satNorm = 1.0f / std::sqrt (0.34f * u * u + 1.0f);

    if (shape.clipOn)
        shape.clipNorm = 1.0f / keptClipTanh;

    const auto withReverb = wet > 0.0005f && ! reverbLines.empty();
    auto reverb = withReverb ? startReverb (wet, feedback) : ReverbRun {};

    if (withReverb)
        runOutputStage<true> (left, right, n, gainCurve, shape, reverb);
    else
        runOutputStage<false> (left, right, n, gainCurve, shape, reverb);

    if (withReverb)
        finishReverb (reverb);

    makeFinite (left, n, true);
    makeFinite (right, n, true);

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

template <bool withReverb>
void BuiltInSynthMasterChain::runOutputStage (float* left, float* right, int n, const float* gainCurve,
                                              const OutputShape& shape, ReverbRun& reverb) noexcept
{
    using Lanes = synthdsp::FloatLanes;

    // Three passes: the reverb, the gain and the envelope follower (serial chains of their own, which
    // overlap in one loop), the saturation and the clipper (independent from sample to sample), then
    // the DC blocker. The running states are locals for the loops: the sample and line stores could
    // otherwise alias them, and each sample would wait on a store and reload of the one before.
    auto damp = reverb.damp;
    auto write = reverb.write;
    const auto mask = reverb.mask;
    const auto wet = reverb.wet, feedback = reverb.feedback;

    auto reverbStep = [&] (float& sampleLeft, float& sampleRight) noexcept
    {
        const auto inL = sampleLeft, inR = sampleRight;
        auto* const* lines = reverb.lines;
        const auto* lengths = reverb.lengths;
        const Lanes taps { lines[0][(write - lengths[0]) & mask], lines[1][(write - lengths[1]) & mask],
                           lines[2][(write - lengths[2]) & mask], lines[3][(write - lengths[3]) & mask] };
        // The four lines' damping filters step side by side in lanes. The taps' share is taken off
        // the running chain, which then waits on one product and sum.
        damp = 0.22f * damp + 0.78f * taps;

        // Each line is fed by the next two, 0.62 and 0.38, and by its share of the input.
        const auto next = __builtin_shufflevector (damp, damp, 1, 2, 3, 0);
        const auto afterNext = __builtin_shufflevector (damp, damp, 2, 3, 0, 1);
        const auto fed = (0.62f * next + 0.38f * afterNext) * feedback + Lanes { inL, inR, 0.78f * inL, 0.22f * inL };
        lines[0][write] = fed[0];
        lines[1][write] = fed[1];
        lines[2][write] = fed[2] + 0.22f * inR;
        lines[3][write] = fed[3] + 0.78f * inR;
        write = (write + 1) & mask;

        sampleLeft = (0.62f * damp[0] + 0.52f * damp[2]) * wet + inL;
        sampleRight = (0.52f * damp[3] + 0.62f * damp[1]) * wet + inR;
    };

    // Both ways of the follower are worked out and one is kept: the choice then waits on the compare
    // alone, not the compare and the product after it, which shortens each sample's link. Both
    // channels step in the first two lanes of one vector, whose select is a mask: as scalars the
    // compiler made the choice a branch, which the signal mispredicts at every other sample.
    Lanes levelState { followerLeft, followerRight, 0.0f, 0.0f };

    auto followPair = [&levelState] (Lanes level) noexcept
    {
        const auto rising = levelState * 0.92f + level * 0.08f, falling = levelState * 0.9992f + level * 0.0008f;
        levelState = level > levelState ? rising : falling;
        return levelState;
    };

    auto follow = [&] (float leftLevel, float rightLevel) noexcept
    {
        followPair (Lanes { std::abs (leftLevel), std::abs (rightLevel), 0.0f, 0.0f });
    };

    const auto shaping = shape.saturate || shape.clipOn;
    alignas (16) float normsLeft[chunkSize + 4], normsRight[chunkSize + 4];

    // Where no line's stretch for the chunk wraps round its ring, the reverb reads its taps and
    // writes its lines four samples at a time, and works out all but the damping filters' running
    // sums four samples at a time too (rows of samples turned into lanes of lines and back).
    const float* tapsFrom[4] {};
    float* writeTo[4] {};
    auto contiguous = ! withReverb || write + n <= mask + 1;

    if constexpr (withReverb)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto read = (write - reverb.lengths[k]) & mask;
            contiguous = contiguous && read + n <= mask + 1;
            tapsFrom[k] = reverb.lines[k] + read;
            writeTo[k] = reverb.lines[k] + write;
        }
    }

    int i = 0;

    if (contiguous)
    {
        const Lanes floor = Lanes {} + 0.015f;

        for (; i + 4 <= n; i += 4)
        {
            const auto gain4 = loadLanes (gainCurve + i);
            Lanes xLeft = loadLanes (left + i), xRight = loadLanes (right + i);

            if constexpr (withReverb)
            {
                const auto inLeft4 = xLeft, inRight4 = xRight;
                auto t0 = 0.78f * loadLanes (tapsFrom[0] + i), t1 = 0.78f * loadLanes (tapsFrom[1] + i),
                     t2 = 0.78f * loadLanes (tapsFrom[2] + i), t3 = 0.78f * loadLanes (tapsFrom[3] + i);
                lanes::transposeFour (t0, t1, t2, t3);
                auto d0 = 0.22f * damp + t0;
                auto d1 = 0.22f * d0 + t1;
                auto d2 = 0.22f * d1 + t2;
                auto d3 = 0.22f * d2 + t3;
                damp = d3;
                lanes::transposeFour (d0, d1, d2, d3); // now line by line

                storeLanes (writeTo[0] + i, (0.62f * d1 + 0.38f * d2) * feedback + inLeft4);
                storeLanes (writeTo[1] + i, (0.62f * d2 + 0.38f * d3) * feedback + inRight4);
                storeLanes (writeTo[2] + i, ((0.62f * d3 + 0.38f * d0) * feedback + 0.78f * inLeft4) + 0.22f * inRight4);
                storeLanes (writeTo[3] + i, ((0.62f * d0 + 0.38f * d1) * feedback + 0.22f * inLeft4) + 0.78f * inRight4);

                xLeft = (0.62f * d0 + 0.52f * d2) * wet + inLeft4;
                xRight = (0.52f * d3 + 0.62f * d1) * wet + inRight4;
            }

            xLeft *= gain4;
            xRight *= gain4;
            storeLanes (left + i, xLeft);
            storeLanes (right + i, xRight);

            // The pairs' other two lanes carry the next sample's figures, which nothing reads.
            const auto level01 = absLanes (__builtin_shufflevector (xLeft, xRight, 0, 4, 1, 5));
            const auto level23 = absLanes (__builtin_shufflevector (xLeft, xRight, 2, 6, 3, 7));
            const auto s0 = followPair (level01);
            const auto s1 = followPair (__builtin_shufflevector (level01, level01, 2, 3, 2, 3));
            const auto s2 = followPair (level23);
            const auto s3 = followPair (__builtin_shufflevector (level23, level23, 2, 3, 2, 3));

            if (shaping)
            {
                Lanes levelLeft, levelRight;
                pairsToChannels (s0, s1, s2, s3, levelLeft, levelRight);
                storeLanes (normsLeft + i, levelLeft < floor ? floor : levelLeft);
                storeLanes (normsRight + i, levelRight < floor ? floor : levelRight);
            }
        }

        write = (write + i) & mask;
    }

    for (; i < n; ++i)
    {
        if constexpr (withReverb)
            reverbStep (left[i], right[i]);

        left[i] *= gainCurve[i];
        right[i] *= gainCurve[i];
        follow (left[i], right[i]);
        normsLeft[i] = juce::jmax (levelState[0], 0.015f);
        normsRight[i] = juce::jmax (levelState[1], 0.015f);
    }

    // The blocker's differences need no running state, so they are taken four at a time; only its
    // feedback is serial, and both channels step it in the first two lanes of one vector.
    auto inLeft = dcInLeft, inRight = dcInRight;
    Lanes lastOut { dcOutLeft, dcOutRight, 0.0f, 0.0f };
    const auto dc = dcCoefficient;

    auto blockFour = [&] (int first, Lanes yLeft, Lanes yRight) noexcept
    {
        const auto stepLeft = yLeft - Lanes { inLeft, yLeft[0], yLeft[1], yLeft[2] };
        const auto stepRight = yRight - Lanes { inRight, yRight[0], yRight[1], yRight[2] };
        inLeft = yLeft[3];
        inRight = yRight[3];
        const auto steps01 = __builtin_shufflevector (stepLeft, stepRight, 0, 4, 1, 5);
        const auto steps23 = __builtin_shufflevector (stepLeft, stepRight, 2, 6, 3, 7);
        const auto o0 = steps01 + dc * lastOut;
        const auto o1 = __builtin_shufflevector (steps01, steps01, 2, 3, 2, 3) + dc * o0;
        const auto o2 = steps23 + dc * o1;
        const auto o3 = __builtin_shufflevector (steps23, steps23, 2, 3, 2, 3) + dc * o2;
        lastOut = o3;
        Lanes outLeft, outRight;
        pairsToChannels (o0, o1, o2, o3, outLeft, outRight);
        storeLanes (left + first, outLeft);
        storeLanes (right + first, outRight);
    };

    int j = 0;

    if (shaping)
    {
        const auto inverseTanhUnit = 1.0f / std::tanh (1.55f); // a product in the loop, not a quotient
        const auto mix = shape.mix, u = shape.u, satNorm = shape.satNorm, clip = shape.clip,
                   clipNorm = shape.clipNorm;

        auto saturated = [&] (Lanes value, Lanes norm) noexcept
        {
            auto f = value / norm;
            f = f < -1.45f ? Lanes {} - 1.45f : f;
            f = 1.45f < f ? Lanes {} + 1.45f : f;
            const auto p = ((4.0f * f * f - 3.0f) * f * 0.35f * 0.95f + (f * f - 0.5f) * 0.65f) * u + f;
            return synthdsp::tanhLanes (1.55f * p * satNorm) * (norm * inverseTanhUnit);
        };

        auto clipped = [&] (Lanes value) noexcept { return synthdsp::tanhLanes (value * clip) * clipNorm; };

        if (! shape.subProtection)
        {
            // Whole groups of four: the shaping (independent from sample to sample) and the
            // blocker's serial feedback in one loop, so that each overlaps the other.
            for (; j + 4 <= n; j += 4)
            {
                auto yLeft = loadLanes (left + j), yRight = loadLanes (right + j);

                if (shape.saturate)
                {
                    yLeft = saturated (yLeft, loadLanes (normsLeft + j)) * mix + (1.0f - mix) * yLeft;
                    yRight = saturated (yRight, loadLanes (normsRight + j)) * mix + (1.0f - mix) * yRight;
                }

                if (shape.clipOn)
                {
                    yLeft = clipped (yLeft);
                    yRight = clipped (yRight);
                }

                blockFour (j, yLeft, yRight);
            }
        }

        // The rest (all of it where the sub protection's filter runs) on copies padded to a whole
        // number of lanes: the pad divides by the follower's floor, so it stays finite.
        const auto from = j, count = n - j;
        constexpr int laneCount = 4;
        const auto padded = (count + laneCount - 1) / laneCount * laneCount;

        auto shapeChannel = [&] (float* x, float* norms, synthdsp::Svf& filter)
        {
            alignas (16) float in[chunkSize + laneCount];
            std::copy (x, x + count, in);
            std::fill (in + count, in + padded, 0.0f);
            std::fill (norms + count, norms + padded, 0.015f);

            if (shape.saturate)
            {
                alignas (16) float shaped[chunkSize + laneCount];

                for (int k = 0; k < padded; k += laneCount)
                    storeLanes (shaped + k, saturated (loadLanes (in + k), loadLanes (norms + k)));

                if (shape.subProtection)
                {
                    auto state = filter;

                    for (int k = 0; k < count; ++k)
                    {
                        // Only the part of the saturation above the sub goes in: the low end stays clean.
                        const auto difference = shaped[k] - x[k];
                        state.tick (difference);
                        x[k] += state.highFor (difference) * mix * 2.45f;
                    }

                    filter = state;
                }
                else
                {
                    for (int k = 0; k < count; ++k)
                        x[k] = shaped[k] * mix + (1.0f - mix) * x[k];
                }
            }

            if (shape.clipOn)
            {
                std::copy (x, x + count, in);

                for (int k = 0; k < padded; k += laneCount)
                    storeLanes (in + k, clipped (loadLanes (in + k)));

                std::copy (in, in + count, x);
            }
        };

        if (count > 0)
        {
            shapeChannel (left + from, normsLeft + from, outputFilterLeft);
            shapeChannel (right + from, normsRight + from, outputFilterRight);
        }
    }

    for (; j + 4 <= n; j += 4)
        blockFour (j, loadLanes (left + j), loadLanes (right + j));

    auto outStateLeft = lastOut[0], outStateRight = lastOut[1];

    for (; j < n; ++j)
    {
        const auto outLeft = left[j] - inLeft + dc * outStateLeft;
        const auto outRight = right[j] - inRight + dc * outStateRight;
        inLeft = left[j];
        inRight = right[j];
        outStateLeft = left[j] = outLeft;
        outStateRight = right[j] = outRight;
    }

    reverb.damp = damp;
    reverb.write = write;
    followerLeft = levelState[0];
    followerRight = levelState[1];
    dcInLeft = inLeft;
    dcOutLeft = outStateLeft;
    dcInRight = inRight;
    dcOutRight = outStateRight;
}
} // namespace hxv
