#pragma once

#include "dsp/PeakCompressor.h"

namespace Audio
{
/**
    The framework's limiter built on PeakCompressor: a gentle first stage (-10 dB, 4:1, 2 ms,
    200 ms), a brick-wall second stage at the threshold, make-up gain towards full scale with a
    1 ms ramp, and a clip at +-1. Same setters, defaults, ramp and reset rules as
    juce::dsp::Limiter<float>, so it renders the same signal.
*/
class PeakLimiter
{
public:
    PeakLimiter() = default;

    void setThreshold (float decibels);
    void setRelease (float milliseconds);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    void update();

    PeakCompressor firstStage, secondStage;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputVolume;
    double sampleRate = 44100.0;
    float thresholdDb = -10.0f, releaseTime = 100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakLimiter)
};
} // namespace Audio
