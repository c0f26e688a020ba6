#pragma once

#include <juce_core/juce_core.h>

/** What the three WAV bounces (master, live mix, whatever plays) say and how they name their files.
    Pure rules; any thread. */
namespace WavBounce
{
enum class Kind
{
    master,
    liveMix,
    mix
};

struct Texts
{
    juce::String busy, recording, nothing;
    bool nothingIsError = true;
    juce::String busyStatus, success, failure, suffix;
};

const Texts& textsFor (Kind kind);

/** The project file's name when it exists, else (master only) the existing master file's, else
    "orvane_session_" and the local time. */
juce::String baseName (Kind kind, const juce::File& projectFile, const juce::String& masterPath, juce::Time now);

/** ".wav" replaces another extension or is added. */
juce::File withWavExtension (const juce::File& file);
} // namespace WavBounce
