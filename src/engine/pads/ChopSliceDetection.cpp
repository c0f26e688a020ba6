/*
 * Cuts a sample into frame ranges in three stages: limit the work to a region, choose start frames
 * by equal parts, transients or beats, then pair each start with the next one, or with the
 * region's end, to form a slice. Zero-crossing snapping, when asked for, moves the starts before
 * they are paired. It keeps no state between calls.
 */
#include "engine/pads/ChopSliceDetection.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr int maxSlices = 64;

float monoAt (const juce::AudioBuffer<float>& audio, juce::int64 frame) noexcept
{
    float sum = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        sum += audio.getSample (ch, (int) frame);

    return audio.getNumChannels() > 0 ? sum / (float) audio.getNumChannels() : 0.0f;
}

/** The nearest frame within 5 ms where the signal crosses zero; the frame itself when none. */
juce::int64 snapToZero (const juce::AudioBuffer<float>& audio, double rate, juce::int64 frame, juce::int64 low,
                        juce::int64 high)
{
    const auto reach = (juce::int64) (rate * 0.005);

    for (juce::int64 d = 0; d <= reach; ++d)
    {
        // The search widens outwards from the frame, trying the earlier side first, so the earlier
        // crossing wins a tie. At 44100 Hz it reaches 220 frames each way.
        for (auto f : { frame - d, frame + d })
        {
            // f must lie after low, the previous start, or the slice between them would be empty;
            // this also keeps f - 1 a valid frame.
            if (f <= low || f >= high - 1)
                continue;

            // Zero counts as negative, so a stretch of pure silence has no crossing and leaves the
            // frame where it was.
            if ((monoAt (audio, f - 1) <= 0.0f) != (monoAt (audio, f) <= 0.0f))
                return f;
        }
    }

    return frame;
}

std::vector<juce::int64> transientStarts (const juce::AudioBuffer<float>& audio, double rate, juce::int64 begin,
                                          juce::int64 end, const ChopDetectionOptions& options)
{
    // Energy in 10 ms windows; an onset is a window much louder than the average of the ones before.
    const auto window = juce::jmax ((juce::int64) 64, (juce::int64) (rate * 0.01));
    const auto gap = (juce::int64) (juce::jmax (0.0, options.minimumGapMs) * 0.001 * rate);
    // Higher sensitivity lowers the jump needed: 1 gives a ratio of 1.2, 0 gives 4.2 and the
    // default 0.55 gives 2.55.
    const float ratio = 1.2f + 3.0f * (1.0f - juce::jlimit (0.0f, 1.0f, options.sensitivity));
    std::vector<juce::int64> starts{ begin };
    float history = 0.0f;
    int seen = 0;

    for (auto w = begin; w + window <= end; w += window)
    {
        float energy = 0.0f;

        for (auto f = w; f < w + window; ++f)
            energy += monoAt (audio, f) * monoAt (audio, f);

        energy /= (float) window;
        // The first window has no history to compare with and is never an onset; begin is already
        // a start. The small floor stops near silence from triggering.
        const bool loud = energy > 1.0e-6f && seen > 0 && energy > history * ratio;

        if (loud && w - starts.back() >= juce::jmax (gap, window))
            starts.push_back (w);

        // A loud window joins the average as well, which raises the bar for the windows right
        // after it.
        history = seen == 0 ? energy : history * 0.7f + energy * 0.3f;
        ++seen;
    }

    return starts;
}
} // namespace

std::vector<ChopSliceRange> detectChopSlices (const juce::AudioBuffer<float>& audio, double sampleRate,
                                              juce::int64 lengthFrames, const ChopDetectionOptions& options)
{
    std::vector<ChopSliceRange> slices;
    const auto frames = juce::jmin (lengthFrames, (juce::int64) audio.getNumSamples());

    if (frames < 2 || audio.getNumChannels() < 1)
        return slices;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    juce::int64 begin = 0, end = frames;

    if (options.useRegion)
    {
        const auto a = juce::jlimit (0.0f, 1.0f, options.regionStart);
        const auto b = juce::jlimit (a, 1.0f, options.regionEnd);
        // Rounding outwards keeps partly covered frames. A regionStart of 1 makes begin and end
        // both equal frames, so the length check below returns no slices.
        begin = (juce::int64) std::floor ((double) a * (double) frames);
        end = juce::jmax (begin + 1, (juce::int64) std::ceil ((double) b * (double) frames));
        end = juce::jmin (end, frames);
    }

    if (end - begin < 2)
        return slices;

    std::vector<juce::int64> starts;
    const int count = juce::jlimit (1, maxSlices, options.sliceCount);

    if (options.mode == 1)
    {
        starts = transientStarts (audio, rate, begin, end, options);

        // Surplus transients are dropped from the end, whatever their loudness; the last one kept
        // then runs to the region's end.
        if ((int) starts.size() > count)
            starts.resize ((size_t) count);
    }
    else if (options.mode >= 2 && options.mode <= 4)
    {
        const int beats = options.mode == 2 ? 1 : (options.mode == 3 ? 2 : 4);
        // Mode 3 at tempo 120 and 44100 Hz gives 2 * 60 / 120 * 44100 = 44100 frames. sliceCount
        // has no effect in these modes.
        const double step = (double) beats * 60.0 / juce::jmax (20.0, options.tempo) * rate;

        for (double f = (double) begin; f < (double) end - 1.0 && (int) starts.size() < maxSlices; f += step)
            starts.push_back ((juce::int64) f);
    }
    else
    {
        // Multiplying before dividing spreads the remainder: 10 frames in 4 parts start at 0, 2, 5
        // and 7.
        for (int i = 0; i < count; ++i)
            starts.push_back (begin + (end - begin) * i / count);
    }

    if (options.zeroCrossingSnap)
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] = snapToZero (audio, rate, starts[i], starts[i - 1], end);

    for (size_t i = 0; i < starts.size(); ++i)
    {
        const auto s = starts[i];
        const auto e = i + 1 < starts.size() ? starts[i + 1] : end;

        // Equal starts give an empty range, which is skipped: 2 frames in 16 parts yield 2 slices
        // without snapping.
        if (e > s)
            slices.emplace_back (s, e);
    }

    return slices;
}
} // namespace hxv
