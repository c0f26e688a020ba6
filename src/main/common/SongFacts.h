#pragma once

#include <juce_core/juce_core.h>

/** What the song in hand said of itself when it was generated or opened: the next regeneration
    starts from it, and stems, takes and exports describe the song with it. The generation area
    keeps it. */
struct SongFacts
{
    juce::String key, mode;
    juce::String midiPath;              // the song's MIDI file, empty when there is none
    juce::String promptAtLastResult;    // the composer's text when the song came in
    juce::String genreIdAtLastResult;   // the genre chosen when the song came in
    juce::String lastGenerationGenre;   // of the last applied result, unless it was "auto"
};
