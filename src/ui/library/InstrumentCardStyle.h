#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct SampleLibraryEntry;

/** Where an entry of the library scan came from: "Expansion", "Library", "Local", "Sample", or
    empty when nothing tells. */
juce::String sourceBadgeFor (const SampleLibraryEntry& entry);

/** The accent of a category id (trimmed, ignoring case); grey for ids it does not know. */
juce::Colour categoryColourFor (const juce::String& categoryId);

/** "Other" for an empty id, "FX", "Synth", "Ethiopian", else the id with a capital first letter. */
juce::String categoryDisplayNameFor (const juce::String& categoryId);

/** Draws one badge at the right end of the row and takes its width (and a gap) off the row; a row
    of 43 pixels or less, or an empty text, draws nothing. */
void drawBadge (juce::Graphics& g, juce::Rectangle<int>& row, const juce::String& text, juce::Colour colour);
