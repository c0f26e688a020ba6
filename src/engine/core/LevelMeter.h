#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hxv
{
/** Levels of a whole buffer, for setting a new clip's starting gain. */
struct BufferLevels
{
    float peak = 0.0f;
    float peakDb = -120.0f;
    float rmsDb = -120.0f;
    float loudnessDb = -120.0f;
    float suggestedGainDb = 0.0f;
    bool silent = true;
};

/** Peak, RMS gated in 100 ms windows at -60 dB, a loudness estimate and the gain change that
    brings quiet material towards the targets. Pure; any thread.
*/
BufferLevels measureBufferLevels (const juce::AudioBuffer<float>& buffer,
                                  double sampleRate,
                                  float targetRmsDb,
                                  float targetPeakDb,
                                  float maxGainDb,
                                  float silenceThresholdDb);

/** RMS left, RMS right, peak left, peak right of one block; written by the audio thread and
    read by meters without a lock.
*/
struct StereoMeter
{
    std::atomic<float> rmsLeft { 0.0f }, rmsRight { 0.0f }, peakLeft { 0.0f }, peakRight { 0.0f };

    void measure (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void clear() noexcept;
};
} // namespace hxv
