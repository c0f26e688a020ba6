/*
 * Finds a gain target for the louder of left and right at each sample, takes the smallest target
 * over a look-ahead window, lets the gain fall to it at once and recover exponentially, then
 * averages that gain over a window of the same length. The average has therefore ramped down by
 * the time a peak arrives. The ring, its sum and the smoothed gain carry over between blocks, so
 * blocks must come in order; reset returns them to unity.
 */
#include "engine/render/MasterLimiter.h"
#include "engine/render/SoftClip.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr float kneeStart = 0.63095737f; // -4 dBFS
constexpr float ceiling = 0.891f;
constexpr double attackSeconds = 0.0015;
constexpr double releaseSeconds = 0.085;

inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

MasterLimiter::MasterLimiter()
{
    prepare (44100.0, 2048);
}

void MasterLimiter::prepare (double rate, int maxBlock)
{
    // Written as a negated comparison so that a NaN rate also falls back to 44100.
    if (! (rate > 1000.0))
        rate = 44100.0;

    sampleRate = rate;
    // At 44100 this is 66.15, rounded to 66 samples. The upper limit keeps the window within the
    // 512-entry rings.
    lookahead = juce::jlimit (2, maxLookahead, (int) std::lround (rate * attackSeconds));
    inverseLookahead = 1.0 / (double) lookahead;
    releaseCoefficient = (float) std::exp (-1.0 / (rate * releaseSeconds));

    const auto wanted = (size_t) juce::jmax (2048, maxBlock);

    if (targetGains.size() < wanted)
        targetGains.resize (wanted, 1.0f);

    reset();
}

void MasterLimiter::reset() noexcept
{
    averageRing.fill (1.0f);
    averageWriteIndex = 0;
    smoothedGain = 1.0f;
    // A ring of ones sums to the look-ahead, so the average starts at unity. This needs the new
    // look-ahead, which is why prepare resets last.
    averageSum = (double) lookahead;
}

float MasterLimiter::gainForPeak (float peak) noexcept
{
    if (! std::isfinite (peak))
        return 0.0f;

    if (peak <= kneeStart)
        return 1.0f;

    const auto d = 20.0f * std::log10 (peak);
    float gain;

    // The knee takes off (d + 4)² / 12 dB: 1.33 dB at a 0 dBFS peak and 3 dB at +2, where the
    // output meets the -1 dB ceiling and the division takes over.
    if (d >= 2.0f)
        gain = ceiling / peak;
    else
        gain = std::pow (10.0f, -(d + 4.0f) * (d + 4.0f) / 12.0f * 0.05f);

    return juce::jlimit (0.0f, 1.0f, gain);
}

void MasterLimiter::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1 || numSamples < 1 || targetGains.empty())
        return;

    auto* left = buffer.getWritePointer (0, startSample);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
    const auto chunkSize = (int) targetGains.size();

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
        processChunk (left, right, chunkStart, juce::jmin (numSamples, chunkStart + chunkSize), numSamples);
}

void MasterLimiter::processChunk (float* left, float* right, int c, int e, int total) noexcept
{
    const auto L = lookahead;

    // Monotonic queue over the window i .. i + L - 1, walked backwards; its front is the window's
    // smallest target. Values and positions live in a fixed ring of 512 (L is at most 511).
    int head = 0, tail = 0; // front at head, back at tail - 1, indices taken mod 512
    // Looks past the chunk's end into samples not yet scaled, but not past the block. Those extra
    // samples prime the queue and get no target.
    const auto last = juce::jmin (e + L - 1, total) - 1;

    for (int i = last; i >= c; --i)
    {
        const auto l = finiteOrZero (left[i]);
        const auto r = right != nullptr && std::isfinite (right[i]) ? right[i] : l;
        const auto g = gainForPeak (juce::jmax (std::abs (l), std::abs (r)));

        while (head != tail && queuePositions[(size_t) (head & 511)] >= i + L)
            ++head;

        // Later positions leave the window first, so an entry with a target no lower than this one
        // can never be the minimum again.
        while (head != tail && queueValues[(size_t) ((tail - 1) & 511)] >= g)
            --tail;

        queueValues[(size_t) (tail & 511)] = g;
        queuePositions[(size_t) (tail & 511)] = i;
        ++tail;

        if (i < e)
            targetGains[(size_t) (i - c)] = queueValues[(size_t) (head & 511)];
    }

    for (int j = c; j < e; ++j)
    {
        const auto t = targetGains[(size_t) (j - c)];

        if (smoothedGain > t)
            smoothedGain = t;
        else
            smoothedGain = t + (smoothedGain - t) * releaseCoefficient;

        auto& slot = averageRing[(size_t) averageWriteIndex];
        averageSum += (double) smoothedGain - (double) slot;
        slot = smoothedGain;

        // Summing afresh once per turn of the ring keeps rounding errors in the running sum from
        // building up.
        if (++averageWriteIndex >= L)
        {
            averageWriteIndex = 0;
            double exact = 0.0;

            for (int k = 0; k < L; ++k)
                exact += (double) averageRing[(size_t) k];

            averageSum = exact;
        }

        const auto gain = (float) juce::jlimit (0.0, 1.0, averageSum * inverseLookahead);
        left[j] = ceilingClip (gain * finiteOrZero (left[j]));

        if (right != nullptr)
            right[j] = ceilingClip (gain * finiteOrZero (right[j]));
    }
}
} // namespace hxv
