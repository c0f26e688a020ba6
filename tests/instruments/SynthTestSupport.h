#pragma once

#include "instruments/BuiltInSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace synthtest
{
constexpr double rate = 48000.0;

/** A synthesiser prepared at the rate with the preset loaded (overrides cleared). */
std::unique_ptr<hxv::BuiltInSynth> makeSynth (const juce::String& presetId, double sampleRate = rate,
                                              int blockSize = 512);

/** Renders count samples in blocks into a fresh buffer; before each block, step (firstSample)
    may push commands. */
juce::AudioBuffer<float> render (hxv::BuiltInSynth& synth, int count, int channels = 2, int blockSize = 512,
                                 const std::function<void (int)>& step = {});

/** Renders until no voice is active, at most maxSeconds; the seconds it took, or -1 when voices remain. */
double renderUntilSilent (hxv::BuiltInSynth& synth, double maxSeconds, double sampleRate = rate);

bool allFinite (const juce::AudioBuffer<float>& buffer);
float peak (const juce::AudioBuffer<float>& buffer);
float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length);

/** The period of the fundamental near expectedHz (within a semitone) from the autocorrelation of a
    window of channel 0, in Hz; 0 when no clear period is found there. */
double measureFundamental (const juce::AudioBuffer<float>& buffer, int start, int length, double expectedHz,
                           double sampleRate = rate);

/** The frequency of the strongest partial within 60 cents of expectedHz, found to a tenth of a cent. */
double measurePartial (const juce::AudioBuffer<float>& buffer, int start, int length, double expectedHz,
                       double sampleRate = rate);

/** Amplitude of the component at hz in a Hann-windowed stretch of one channel. */
double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double hz,
                      double sampleRate = rate);

/** Times of the upward zero crossings of channel 0 between start and end, in samples, interpolated. */
std::vector<double> upwardCrossings (const juce::AudioBuffer<float>& buffer, int start, int end);

/** Cents from b to a. */
double centsBetween (double a, double b);

/** Hz of a MIDI note. */
double noteHz (double note);
} // namespace synthtest
