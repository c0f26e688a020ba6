#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace hxv
{
/** How a sample is cut into slices: mode 0 equal parts, 1 transients, 2..4 one, two or four
    beats per slice. A region, when set, limits the slicing to [regionStart, regionEnd) as
    fractions of the sample. */
struct ChopDetectionOptions
{
    int mode = 0;
    bool useRegion = false;
    float regionStart = 0.0f, regionEnd = 1.0f;
    double sourceOffsetSeconds = 0.0;
    double sourceLengthSeconds = 0.0;
    double tempo = 120.0;
    float sensitivity = 0.55f;
    double minimumGapMs = 60.0;
    int sliceCount = 16;
    bool zeroCrossingSnap = false;
};

using ChopSliceRange = std::pair<juce::int64, juce::int64>;

/** At most 64 (start, end) frame pairs, in order and not overlapping. Pure; any thread. */
std::vector<ChopSliceRange> detectChopSlices (const juce::AudioBuffer<float>& audio, double sampleRate,
                                              juce::int64 lengthFrames, const ChopDetectionOptions& options);
} // namespace hxv
