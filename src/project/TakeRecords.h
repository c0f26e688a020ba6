#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace Project
{
struct TakeNote
{
    int noteNumber = 60;
    double startBeats = 0.0;
    double lengthBeats = 0.25;
    int velocity = 100;
};

struct TakeEntry
{
    int takeNumber = 1;
    juce::String takeId;
    juce::String originalTrackName;
    std::vector<TakeNote> notes;
    int takeRating = 0; // -1 disliked, 0 not rated, 1 liked
    int midiSourceTrackIndex = -1;
    int midiChannel = -1;
    int midiProgram = -1;
};

struct TrackTakes
{
    juce::String baseName;
    juce::String displayName;
    int activeTakeNumber = 1;
    std::vector<TakeEntry> takes; // ascending take number; equal numbers keep their order

    /** Puts the takes in ascending take-number order, keeping the order of equal numbers. */
    void sortTakes();

    /** The first take with that number, or nullptr. */
    const TakeEntry* findTake (int takeNumber) const;
};

/** Takes by track index, iterated in ascending index. */
using TakeMap = std::map<int, TrackTakes>;

/** "take_" and the number zero-padded to at least three digits. */
juce::String makeTakeId (int takeNumber);
} // namespace Project
