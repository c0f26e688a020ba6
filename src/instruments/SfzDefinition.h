#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hxv
{
/** One region of an SFZ file: a sample and the notes and velocities it answers. */
struct SfzRegion
{
    juce::String sample;       // as written, backslashes still in it
    juce::String resolvedPath; // full path, set when the region ends; empty without a sample
    double sampleRate = 44100.0;
    int lokey = 0, hikey = 127;
    int pitch_keycenter = 60;
    int pitch_keytrack = 100;
    int lovel = 0, hivel = 127;
    float volume = 0.0f;
    float pan = 0.0f;
    float tune = 0.0f;
    int transpose = 0;
    float ampeg_attack = 0.001f, ampeg_decay = 0.0f, ampeg_sustain = 100.0f, ampeg_release = 0.001f;
    juce::String loop_mode { "no_loop" };
    int loop_start = 0, loop_end = 0;
    int offset = 0;
    int end = 0;
    int group = 0;
    int off_by = 0;
    juce::String trigger { "attack" };
};

/** The values a group hands its regions, and the regions themselves. */
struct SfzGroup
{
    int lokey = 0, hikey = 127;
    int lovel = 0, hivel = 127;
    int pitch_keycenter = 60;
    float volume = 0.0f;
    float pan = 0.0f;
    float ampeg_attack = 0.001f, ampeg_decay = 0.0f, ampeg_sustain = 100.0f, ampeg_release = 0.001f;
    int group = 0;
    int off_by = 0;
    juce::String trigger { "attack" };
    std::vector<SfzRegion> regions;
};

/** A parsed SFZ file: its groups of regions with inherited values applied and sample paths resolved. */
struct SfzDefinition
{
    juce::File file;
    juce::File folder;
    juce::String default_path; // ends in "/" once set
    float globalVolume = 0.0f; // read and kept; playback does not use it
    std::vector<SfzGroup> groups;
};
} // namespace hxv
