/*
 * Works out which samples of the block a clip covers, then for each one finds the source time,
 * reads it through Source and readCubic(), and adds it to the target with gain and fades applied.
 * For looped clips, prepareLoop() rebuilds the loop bounds on every renderClip() call from the
 * clip record and the audio, using findZeroCrossing() to place the cuts. What carries over from
 * block to block is lastGain, where the next gain ramp starts.
 */
#include "engine/tracks/AudioClipPlayback.h"

#include <cmath>

// One clip mixed into its track's work buffer for one block: placed on the timeline in beats,
// played at the source's own speed, with gain ramp, fades, reverse and crossfaded loops.
namespace hxv
{
namespace
{
float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

struct Source
{
    const float* left;
    const float* right;
    int length;

    void read (double seconds, double rate, float& l, float& r) const noexcept
    {
        const double x = juce::jlimit (0.0, (double) (length - 1), seconds * rate);
        l = finiteOrZero (readCubic (left, length, x));
        r = finiteOrZero (readCubic (right, length, x));
    }
};

// All in seconds. Passes overlap by the crossfade, so a 1 s loop with a 0.006 s crossfade starts
// again every 0.994 s, which is period.
struct Loop
{
    double start = 0.0, end = 0.0, length = 0.0, crossfade = 0.0, period = 0.0;
};

Loop prepareLoop (const AudioTrackEngine::DecodedAudioAsset& asset, const AudioClipInfo& info, double offset)
{
    float startFrac = info.loopStartFrac, endFrac = info.loopEndFrac;
    sanitizeLoopRange (startFrac, endFrac);

    const int m = asset.lengthSamples;
    const double rate = asset.sampleRate;
    // Loop fractions cover the audio after the offset, not the whole file: with 48000 samples at
    // 48 kHz and offset 0.5 s, a start of 0.25 begins at 24000 + 6000 = 30000, before the search
    // for a zero crossing.
    const int first = juce::jlimit (0, m - 1, (int) std::lround (offset * rate));
    const int avail = m - first;
    int s = juce::jlimit (first, juce::jmax (first, m - 1), first + (int) std::lround (startFrac * avail));
    int u = juce::jmin (s + 1, m);
    if (const int candidate = juce::jmin (m, first + (int) std::lround (endFrac * avail)); candidate >= u)
        u = candidate;

    if (avail >= 64)
    {
        // A loop under 64 samples grows at its end first, then back at its start: with 1000
        // samples and bounds 980..990, the end goes to 1000 and the start to 936.
        if (u - s < 64)
        {
            u = juce::jmin (s + 64, m);
            if (u - s < 64)
                s = juce::jmax (first, u - 64);
        }
        // The start moves first and the end is then searched from 64 samples after it, so the
        // minimum length survives both moves.
        s = findZeroCrossing (asset, s, first, juce::jmax (first, u - 64));
        s = juce::jmin (s, juce::jmax (first, m - 64));
        u = findZeroCrossing (asset, juce::jmin (u, m - 1), juce::jmin (s + 64, m - 1), m - 1);
        if (u < s + 64)
            u = juce::jmin (s + 64, m);
    }

    Loop loop;
    loop.start = s / rate;
    loop.end = u / rate;
    loop.length = juce::jmax (loop.end - loop.start, 1.0 / rate);
    // Loops shorter than 24 ms fade over a quarter of their length, longer ones over 6 ms.
    loop.crossfade = juce::jmin (0.25 * loop.length, 0.006);
    loop.period = juce::jmax (loop.length - loop.crossfade, 1.0 / rate);
    return loop;
}
} // namespace

void sanitizeLoopRange (float& start, float& end) noexcept
{
    start = std::isnan (start) || start < 0.0f ? 0.0f : juce::jmin (start, 0.99f);
    end = std::isfinite (end) ? juce::jlimit (0.01f, 1.0f, end) : 1.0f;
    if (end <= start + 0.005f)
        end = juce::jmin (1.0f, start + 0.01f);
}

float readCubic (const float* samples, int length, double x) noexcept
{
    if (length <= 0 || ! std::isfinite (x))
        return 0.0f;
    const double floorX = std::floor (x);
    // Checked before the cast, since converting a double outside int's range is undefined.
    if (floorX < 0.0 || floorX > length - 1)
        return 0.0f;

    const int i = (int) floorX;
    const double f = x - floorX;
    if (f <= 1e-7)
        return samples[i];

    // Indexes past either end repeat the edge sample. The curve passes through p1 and p2 but can
    // overshoot between them: 0, 1, 1, 0 gives 1.125 halfway.
    const double p0 = samples[juce::jmax (0, i - 1)], p1 = samples[i];
    const double p2 = samples[juce::jmin (i + 1, length - 1)], p3 = samples[juce::jmin (i + 2, length - 1)];
    return (float) (0.5 * (2.0 * p1 + (p2 - p0) * f + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f * f
                           + (3.0 * p1 - p0 - 3.0 * p2 + p3) * f * f * f));
}

int findZeroCrossing (const AudioTrackEngine::DecodedAudioAsset& asset, int target, int lo, int hi) noexcept
{
    const int length = asset.lengthSamples;
    if (length < 2 || lo >= hi || asset.buffer == nullptr)
        return juce::jlimit (lo, juce::jmax (lo, hi), target);
    lo = juce::jmax (lo, 0);
    hi = juce::jmin (hi, length - 1);
    if (lo >= hi)
        return lo;

    const float* left = asset.buffer->getReadPointer (0);
    const float* right = asset.numChannels > 1 ? asset.buffer->getReadPointer (1) : nullptr;
    // Both channels are judged by their average, because one index has to serve as the cut for
    // both.
    const auto value = [&] (int i) { return right != nullptr ? 0.5f * (left[i] + right[i]) : left[i]; };

    const int t = juce::jlimit (lo, hi, target);
    const int from = juce::jmax (lo, t - 256), to = juce::jmin (hi, t + 256);

    int best = -1;
    float bestMagnitude = 0.0f;
    for (int i = from; i < to; ++i)
    {
        const float a = value (i), b = value (i + 1);
        const bool crosses = (a < 0.0f && b >= 0.0f) || (a > 0.0f && b <= 0.0f) || (a == 0.0f && b != 0.0f);
        if (! crosses)
            continue;
        const int candidate = std::abs (a) <= std::abs (b) ? i : i + 1;
        const float magnitude = std::abs (value (candidate));
        const int distance = std::abs (candidate - t), bestDistance = std::abs (best - t);
        // The crossing nearest the target wins, and a tie goes to the quieter sample. best < 0 is
        // tested first because bestDistance means nothing until a crossing is found.
        if (best < 0 || distance < bestDistance || (distance == bestDistance && magnitude < bestMagnitude))
        {
            best = candidate;
            bestMagnitude = magnitude;
        }
    }
    if (best >= 0)
        return best;

    int quietest = t;
    float quietestMagnitude = -1.0f;
    bool anyNonZero = false;
    for (int i = from; i <= to; ++i)
    {
        const float magnitude = std::abs (value (i));
        anyNonZero = anyNonZero || magnitude > 0.0f;
        if (quietestMagnitude < 0.0f || magnitude < quietestMagnitude
            || (magnitude == quietestMagnitude && std::abs (i - t) < std::abs (quietest - t)))
        {
            quietest = i;
            quietestMagnitude = magnitude;
        }
    }
    return anyNonZero ? quietest : t;
}

// Adds to the target, which needs two channels, and returns false with nothing mixed when the clip
// is muted, has no usable audio or lies outside the block.
bool AudioTrackEngine::renderClip (ClipEntry& clip, double blockStartBeat, double effectiveBpm, double sampleRate,
                                   juce::AudioBuffer<float>& target, int numSamples) noexcept
{
    const auto& info = clip.info;
    const auto* asset = clip.asset.get();
    if (info.clipMuted || asset == nullptr || asset->buffer == nullptr || asset->buffer->getNumSamples() <= 0
        || asset->lengthSamples <= 0 || asset->sampleRate <= 0.0 || sampleRate <= 0.0 || effectiveBpm <= 0.0)
        return false;

    const double assetRate = asset->sampleRate;
    const double offset = juce::jmax (0.0, info.sourceOffsetSeconds);
    const double available = juce::jmax (0.0, asset->lengthSamples / assetRate - offset);
    double region = info.durationSeconds > 0.0 ? info.durationSeconds : available;
    if (! info.loopEnabled)
        region = juce::jmin (region, available);
    if (region <= 0.0 || available <= 0.0)
        return false;

    const double t0 = (blockStartBeat - info.startBeats) * 60.0 / effectiveBpm;
    if (numSamples / sampleRate + t0 <= 0.0 || t0 >= region)
        return false;

    // t0 is negative when the clip starts inside the block: -0.005 s at 48 kHz gives first sample
    // 240. The 1e-9 keeps a rounding error from pushing ceil to 241.
    const int m = t0 < 0.0 ? juce::jmax (0, (int) std::ceil (-t0 * sampleRate - 1e-9)) : 0;
    const int e = juce::jmin (numSamples, (int) std::ceil ((region - t0) * sampleRate - 1e-9));
    if (m >= e)
        return false;

    float db = clip.gainCell != nullptr ? clip.gainCell->load (std::memory_order_relaxed) : info.gainDb;
    const float g = std::isfinite (db) ? std::pow (10.0f, juce::jlimit (-60.0f, 24.0f, db) / 20.0f) : 1.0f;
    // A negative or non-finite lastGain means there is no earlier gain to ramp from, so the clip
    // starts at g.
    const float last = clip.lastGain.load (std::memory_order_relaxed);
    const float startGain = std::isfinite (last) && last >= 0.0f ? last : g;
    const int rampLength = std::abs (startGain - g) > 0.0001f && e - m > 1 ? juce::jmin (e - m, 64) : 0;

    const double fadeIn = juce::jlimit (0.0, region, info.fadeInSeconds);
    const double fadeOut = juce::jlimit (0.0, region, info.fadeOutSeconds);

    const int m0 = asset->lengthSamples;
    const Source source { asset->buffer->getReadPointer (0),
                          asset->buffer->getReadPointer (asset->buffer->getNumChannels() > 1 ? 1 : 0),
                          juce::jmin (m0, asset->buffer->getNumSamples()) };
    const Loop loop = info.loopEnabled ? prepareLoop (*asset, info, offset) : Loop();

    auto* outL = target.getWritePointer (0);
    auto* outR = target.getWritePointer (1);

    for (int i = m; i < e; ++i)
    {
        const double tc = t0 + i / sampleRate;
        if (tc < 0.0 || tc >= region)
            continue;

        float l = 0.0f, r = 0.0f;
        if (! info.loopEnabled)
        {
            // Reverse reads down from the region's end: with offset 1 s and region 2 s, 0.5 s in
            // reads at 2.5 s.
            source.read (info.reverse ? offset + (region - tc) : offset + tc, assetRate, l, r);
        }
        else
        {
            const double p = loop.period <= 1e-9 ? 0.0 : std::fmod (tc, loop.period);
            const auto at = [&] (double into) { return info.reverse ? loop.end - into : loop.start + into; };

            // The first pass has no previous tail to blend, so it plays plain even inside the
            // crossfade span.
            if (tc < loop.period || loop.crossfade <= 0.000001 || p >= loop.crossfade)
            {
                source.read (at (p), assetRate, l, r);
            }
            else
            {
                // Sine and cosine keep the summed power constant, as their squares add to 1. In a
                // 1 s loop, 0.003 s into a later pass mixes that point with the tail at 0.997 s,
                // both at about 0.707.
                const double w = juce::jlimit (0.0, 1.0, p / loop.crossfade) * juce::MathConstants<double>::halfPi;
                float nl, nr, tl, tr;
                source.read (at (p), assetRate, nl, nr);
                source.read (at (juce::jmin (p + loop.period, loop.length)), assetRate, tl, tr);
                const auto in = (float) std::sin (w), out = (float) std::cos (w);
                l = nl * in + tl * out;
                r = nr * in + tr * out;
            }
        }

        float gain = i - m < rampLength ? startGain + (g - startGain) * (float) (i - m + 1) / (float) rampLength : g;
        if (fadeIn > 0.0 && tc < fadeIn)
            gain *= (float) (tc / fadeIn);
        if (fadeOut > 0.0 && region - tc < fadeOut)
            gain *= (float) (juce::jmax (0.0, region - tc) / fadeOut);

        outL[i] += gain * l;
        outR[i] += gain * r;
    }

    // Kept without the fades, so the next block ramps only on a gain change.
    clip.lastGain.store (g, std::memory_order_relaxed);
    return true;
}
} // namespace hxv
