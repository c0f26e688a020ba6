#pragma once

#include "support/Sf2Builder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Measurements and a small looped-sine font shared by the SoundFont tests.
namespace sf2test
{
enum Gen
{
    modLfoToPitch = 5, vibLfoToPitch = 6, initialFilterFc = 8, pan = 17, freqVibLFO = 24, attackVolEnv = 34,
    holdVolEnv = 35, decayVolEnv = 36, sustainVolEnv = 37, releaseVolEnv = 38, instrument = 41, keyRange = 43,
    velRange = 44, attenuation = 48, sampleId = 53, sampleModes = 54, exclusiveClass = 57, rootKey = 58
};

constexpr int rate = 44100;
constexpr int sinePeriod = 200; // 220.5 Hz at 44.1 kHz
constexpr int sineRootKey = 57;

inline double keyHz (int key) { return 220.5 * std::pow (2.0, (key - sineRootKey) / 12.0); }

/** A font whose one preset plays a looped sine (220.5 Hz at key 57) through the given instrument zones;
    each zone gets the sample and the loop appended. zoneMods[i] are zone i's modulators, presetMods the
    preset zone's. */
inline testsupport::Sf2Builder sineFont (std::vector<std::vector<testsupport::Sf2Gen>> zones,
                                         std::vector<testsupport::Sf2Gen> presetZone = {},
                                         const std::vector<std::vector<testsupport::Sf2Mod>>& zoneMods = {},
                                         const std::vector<testsupport::Sf2Mod>& presetMods = {})
{
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (sinePeriod, 50), rate, sineRootKey, 0, sinePeriod * 50);
    for (auto& z : zones)
    {
        z.push_back (testsupport::sf2Gen (sampleModes, 1));
        z.push_back (testsupport::sf2Gen (sampleId, 0));
    }
    const int inst = b.addInstrument ("sine", zones, zoneMods);
    presetZone.push_back (testsupport::sf2Gen (instrument, inst));
    b.addPreset ("sine", 0, 0, { presetZone }, { presetMods });
    return b;
}

inline double rms (const float* data, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (double) data[i] * data[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

inline double rms (const juce::AudioBuffer<float>& b, int channel, double fromSeconds, double toSeconds, double sr = rate)
{
    const int from = juce::jlimit (0, b.getNumSamples(), (int) (fromSeconds * sr));
    const int to = juce::jlimit (from, b.getNumSamples(), (int) (toSeconds * sr));
    return rms (b.getReadPointer (channel, from), to - from);
}

/** The font ORVANE_SOUNDFONT_PATH names, or no file when it is unset or not absolute. */
inline juce::File realFont()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

inline double toDb (double gain) { return 20.0 * std::log10 (juce::jmax (gain, 1e-12)); }

/** Frequency from the positive-going zero crossings of the window (interpolated between samples). */
inline double zeroCrossingHz (const juce::AudioBuffer<float>& b, int channel, double fromSeconds, double toSeconds,
                              double sr = rate)
{
    const float* d = b.getReadPointer (channel);
    const int from = juce::jmax (1, (int) (fromSeconds * sr));
    const int to = juce::jmin (b.getNumSamples(), (int) (toSeconds * sr));
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = from; i < to; ++i)
    {
        if (d[i - 1] < 0 && d[i] >= 0)
        {
            const double t = (i - 1) + d[i - 1] / (double) (d[i - 1] - d[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sr / (last - first) : 0.0;
}

/** The first sample after fromSample whose magnitude exceeds threshold, or -1. */
inline int onsetSample (const juce::AudioBuffer<float>& b, int fromSample, float threshold)
{
    for (int i = juce::jmax (0, fromSample); i < b.getNumSamples(); ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (std::abs (b.getSample (c, i)) > threshold)
                return i;
    return -1;
}
} // namespace sf2test
