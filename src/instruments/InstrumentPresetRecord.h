#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hxv
{
/** One sample file of a preset and the notes and velocities it covers. */
struct InstrumentSampleZone
{
    juce::String samplePath;
    int rootNote = 60;
    int lowNote = 0, highNote = 127;
    int lowVelocity = 1, highVelocity = 127;
    juce::String name {};
};

/** A copyable record of one library or expansion instrument preset. The engine creates, copies and
    hands these whole to a track slot or a pad, and reads only the id and the display name. */
struct InstrumentPresetRecord
{
    juce::String id;
    juce::String displayName;
    juce::String category;
    juce::String role;
    juce::String family;
    juce::String sourcePath;
    juce::String expansionName;

    std::vector<InstrumentSampleZone> zones;

    bool isDrumKit = false;
    bool oneShot = false;
    /** Pitch follows the played note; off plays every note at the sample's own pitch. */
    bool keyTracking = true;

    float attackSeconds = 0.001f;
    float decaySeconds = 0.1f;
    float sustainLevel = 1.0f;
    float releaseSeconds = 0.1f;
    int voiceCount = 8;
};
} // namespace hxv
