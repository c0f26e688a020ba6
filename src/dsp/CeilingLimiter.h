#pragma once

#include <juce_dsp/juce_dsp.h>

namespace Audio
{
/**
    The framework limiter's two compressor stages with the threshold as a true output ceiling.

    juce::dsp::Limiter also multiplies its output by the inverse of its threshold and then clips at
    full scale, so a lower threshold made the signal louder and clipped it. Here the first stage's
    make-up gain sits between the stages, nothing is added after the second, and the last step clips
    at the ceiling: output peaks never pass it, and loud material never comes out louder than it went in.
*/
class CeilingLimiter
{
public:
    /** The ceiling in dB, at most 0. */
    void setThreshold (float ceilingDb) noexcept;
    /** The second stage's release in milliseconds. */
    void setRelease (float releaseMs) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    void update() noexcept;

    juce::dsp::Compressor<float> firstStage, secondStage;
    float ceilingDb = 0.0f, releaseMs = 100.0f, ceilingGain = 1.0f;
};
} // namespace Audio
