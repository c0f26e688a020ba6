#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace instrumenttest
{
/** Writes a 32-bit float WAV whose every sample of channel c is values[c] (the last value repeats). */
juce::File writeConstantWav (const juce::File& file, std::initializer_list<float> values, int frames,
                             double sampleRate = 44100.0);
} // namespace instrumenttest
