#pragma once

#include "dsp/ProcessorBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace dsptest
{
juce::AudioBuffer<float> makeSine (int channels, int samples, double frequency, double sampleRate, float amplitude);
juce::AudioBuffer<float> makeNoise (int channels, int samples, float amplitude, juce::int64 seed = 1234);
juce::AudioBuffer<float> makeImpulse (int channels, int samples, int position = 0);

/** A logarithmic sweep from 20 Hz to 20 kHz over the whole length, the right channel a quarter
    turn behind the left. */
juce::AudioBuffer<float> makeSweep (int channels, int samples, double sampleRate, float amplitude);

/** Noise bursts that start at full amplitude and decay within 60 ms, four a second, with silence
    between: every attack and every release of a dynamics processor gets exercised. */
juce::AudioBuffer<float> makeBursts (int channels, int samples, double sampleRate, float amplitude);

/** The largest sample difference of one channel, in dB relative to the peak of expected
    (-400 when they are identical). */
double peakDifferenceDb (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int channel);

/** Runs the processor over the buffer in place, block by block, as a device callback would.
    The blocks refer to the buffer's memory, so rendering allocates nothing itself. */
void render (Audio::ProcessorBase& processor, juce::AudioBuffer<float>& buffer, int blockSize);

bool allFinite (const juce::AudioBuffer<float>& buffer);
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel);
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);
double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

/** The keys a processor writes into an empty parameters object, in order. */
juce::StringArray writtenKeys (Audio::ProcessorBase& processor);
juce::var writtenValue (Audio::ProcessorBase& processor, const juce::String& key);

struct ProcessorCase
{
    juce::String name;
    std::function<std::unique_ptr<Audio::ProcessorBase>()> make;
    /** Passes audio through untouched until prepared. */
    bool waitsForPrepare = true;
    /** Shapes every channel instead of the first two. */
    bool shapesAllChannels = false;
    /** Bypasses itself when its enabled flag is off (gain and pan have no such switch). */
    bool honoursEnabled = true;
    /** Checks audio for NaN and infinity and never lets one through. */
    bool cleansNonFinite = true;
    /** Settings that make the processor audibly change a test signal. */
    std::vector<std::pair<juce::String, float>> audibleSettings;
};

/** Every processor of the family, for tests that hold for all of them. */
std::vector<ProcessorCase> allProcessors();
} // namespace dsptest
