#pragma once

#include "engine/pads/MpcPadSampler.h"

#include <juce_core/juce_core.h>

/** One stem clip prepared for chopping: its audio with everything the chop paths need. */
struct StemChopSource
{
    hxv::PadSampleData sample;
    double sampleRate = 44100.0;
    juce::File file; // the audio file the clip plays
    int audioTrackId = -1;
    juce::String clipId;
    juce::String label;
    float clipGainDb = 0.0f;
    float trackTrimDb = 0.0f;
    bool loopOn = false;
    float loopStartFraction = 0.0f, loopEndFraction = 1.0f;
    bool reverse = false;
    double sourceOffsetSeconds = 0.0;
    double durationSeconds = 0.0;
};

/** The display name of a stem: the clip name, else the file name of the path without its
    extension, else the track name, else "Stem"; a trailing audio extension is dropped. Both
    slash kinds separate folders, since project files may come from another system. */
juce::String makeStemLabel (const juce::String& clipName, const juce::String& path, const juce::String& trackName);

/** A clip path as the project names it: a relative one is taken from the saved project's folder,
    and left as it is while the project has no file. */
juce::File resolveStemClipPath (const juce::String& path, const juce::File& projectFile);

/** The file name part of a path written with either slash. */
juce::String stemPathFileName (const juce::String& path);

/** Pad sample data that share a clip's audio; only a clip longer than 120 s is copied short. */
hxv::PadSampleData wrapAsPadSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate);
