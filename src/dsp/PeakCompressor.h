#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Audio
{
/**
    The framework's downward compressor (a peak follower with separate attack and release, and a
    power-law gain above the threshold), run a block at a time. The follower is the same float
    arithmetic sample for sample; the gain's power is evaluated in the log domain over runs of
    samples instead of one pow call per sample, and agrees with it to a few parts in 10^7. Same
    setters, defaults and reset rules as juce::dsp::Compressor<float>.

    Up to two channels. Audio thread for process and reset; the setters run on the audio thread
    too (from the owning processor's parameter rebuild) or before processing starts.
*/
class PeakCompressor
{
public:
    PeakCompressor();

    void setThreshold (float decibels);
    void setRatio (float newRatio);
    void setAttack (float milliseconds);
    void setRelease (float milliseconds);

    /** Takes the rate and clears the followers; block size and channel count are not needed. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** first, then second, over the same samples in place: the same result as two process
        calls, with the second running one short run behind the first so that their followers
        share a loop. */
    static void processInSeries (PeakCompressor& first, PeakCompressor& second, float* const* channels,
                                 int numChannels, int numSamples) noexcept;

    static constexpr int maximumChannels = 2;

private:
    void update();
    float coefficientFor (float milliseconds) const noexcept;

    /** Multiplies the samples from start on by the gain for their levels (one array per channel). */
    void applyGain (float* const* channels, int numChannels, int start, int numSamples, float* const* levels,
                    const float* highest) const noexcept;

    double sampleRate = 44100.0;
    double expFactor = -0.142; // the framework's value before the first prepare
    float thresholdDb = 0.0f, ratio = 1.0f, attackTime = 1.0f, releaseTime = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float level[maximumChannels] = { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakCompressor)
};
} // namespace Audio
