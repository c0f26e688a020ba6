#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
/** A sound that holds no data and applies to every note and channel; a voice tells its own sound
    apart by the derived type. */
class AnyNoteSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
} // namespace hxv
