#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// How the agent's loose references (a track by number, name or instrument; an FX bus by key or
// track; an FX unit by type, alias or name) find their nodes in the project tree. Read-only,
// message thread.

/** "audio_track_" + id for an audio track with a positive id, otherwise "track_" + its index. */
juce::String makeTrackKey (const juce::ValueTree& track);

/** True when the trimmed text is not empty and holds only decimal digits. */
bool isAllDigits (const juce::String& text);

/** "comp", "rev", "sat"/"distortion", "lim" and "equalizer" become the type they stand for. */
juce::String normaliseAgentFxType (const juce::String& text);

/** The TRACK children by ascending index (missing reads 0), ties in tree order. */
std::vector<juce::ValueTree> getTracksSortedByIndex (const juce::ValueTree& mixer);

/** A number picks the track with that index; a text matches the exact name, then a part of the
    name, then the instrument. A void or blank reference falls back to `fallback` (the target). */
juce::ValueTree resolveAgentTrack (const juce::ValueTree& mixer, const juce::var& reference,
                                   const juce::String& fallback);

/** The notes of a MIDI track: its channel, or its MIDI channel when no other track owns that. */
std::vector<juce::ValueTree> collectAgentTrackNotes (const juce::ValueTree& notes, const juce::ValueTree& mixer,
                                                     const juce::ValueTree& track);

/** A bus by its key ("master" when empty), else by the key of the track the reference names. */
juce::ValueTree findAgentFxBus (const juce::ValueTree& fxChains, const juce::ValueTree& mixer,
                                const juce::String& reference);

/** A unit of the bus by type or display name, exactly first, then as a part. */
juce::ValueTree findAgentFxUnit (const juce::ValueTree& bus, const juce::String& reference);
