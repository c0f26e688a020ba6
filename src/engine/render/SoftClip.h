#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
/** The tanh clip above 0.891 that ends the master limiter; no output exceeds 0.9 in magnitude.
    Non-finite input gives 0. */
float ceilingClip (float x) noexcept;

/** tanh soft clip with its knee at 0.75 over the first n samples of every channel (all of them when
    n is negative or too large); non-finite samples become 0 and no output exceeds 0.945. */
void softClipBuffer (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
} // namespace hxv
