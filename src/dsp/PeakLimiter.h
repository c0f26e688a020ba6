#pragma once

#include "dsp/PeakCompressor.h"

namespace Audio
{
/**
    The framework limiter's stages built on PeakCompressor, with the threshold as a true output
    ceiling: a gentle first stage (-10 dB, 4:1, 2 ms, 200 ms) and its make-up gain, then a
    brick-wall second stage at the ceiling and a clip there. Same setters, defaults and reset rules
    as juce::dsp::Limiter<float>.

    The framework limiter also multiplies its output by the inverse of its threshold and clips at
    full scale, so a lower threshold made the signal louder and clipped it. Here nothing is added
    after the second stage: output peaks never pass the ceiling, and loud material never comes out
    louder than it went in.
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
    float thresholdDb = -10.0f, releaseTime = 100.0f, ceilingGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakLimiter)
};
} // namespace Audio
