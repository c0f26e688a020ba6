#pragma once

#include "dsp/ProcessorTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace analysistest
{
/** Noise with exactly equal power per third octave (1/f spectrum), periodic over 65536 samples. */
juce::AudioBuffer<float> makePinkNoise (int channels, int samples, float rms, int seed = 7);
juce::AudioBuffer<float> makeWhiteNoise (int channels, int samples, float amplitude, int seed = 7);
juce::AudioBuffer<float> makeSine (int channels, int samples, double hz, double sampleRate, float amplitude);

/** Writes a 16-bit WAV file; false when it cannot be written. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// The measurements are the processor tests' own, so both suites measure alike.
using dsptest::allFinite;
using dsptest::rms;
} // namespace analysistest
