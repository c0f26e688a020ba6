#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** The genre that supplies each arrangement role of a blended genre. */
struct GenreMixSlots
{
    juce::String rhythm;
    juce::String harmony;
    juce::String bass;
    juce::String lead;
    juce::String form;
    juce::String mixTargets;

    bool isEmpty() const;

    /** One key per non-empty slot. */
    juce::var toVar() const;
};

/** A blended genre: the "genre_mix" of a generation request and the "genre/compose_mix" params. */
struct GenreMix
{
    juce::String baseGenre;
    GenreMixSlots slots;
    std::vector<std::pair<juce::String, double>> blendWeights;   // (genre id, weight)
    juce::String displayName;
    juce::String mixId;

    /** How many of the six role slots name a genre; the base genre does not count. */
    int countActiveSlots() const;
};

using GenreMixRecipeSpec = GenreMix;

juce::var writeGenreMix (const GenreMix& mix);
