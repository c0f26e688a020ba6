#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace hxv
{
/** Look-ahead peak limiter at the end of the master path: soft knee from -4 dBFS, output held at 0.891
    (-1 dBFS) and a final tanh clip below 0.9.

    Audio thread only (prepare and reset run at device start and stop or inside the render); no lock,
    and process allocates nothing. The look-ahead never reaches into the next block, so a peak in a
    block's first samples is caught by the ceiling clip alone. */
class MasterLimiter
{
public:
    static constexpr int maxLookahead = 511;

    MasterLimiter();

    void prepare (double rate, int maxBlock);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    static float gainForPeak (float peak) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getLookahead() const noexcept { return lookahead; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getSmoothedGain() const noexcept { return smoothedGain; }

private:
    void processChunk (float* left, float* right, int chunkStart, int chunkEnd, int total) noexcept;

    double sampleRate = 44100.0;
    int lookahead = 66;
    double inverseLookahead = 1.0 / 66.0;
    float releaseCoefficient = 0.99973297f;
    std::array<float, 512> averageRing {};
    int averageWriteIndex = 0;
    double averageSum = 66.0;
    float smoothedGain = 1.0f;
    std::vector<float> targetGains;
    std::array<float, 512> queueValues {};
    std::array<int, 512> queuePositions {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterLimiter)
};
} // namespace hxv
