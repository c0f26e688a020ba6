#pragma once

#include <juce_core/juce_core.h>

#include <utility>

/** A time signature as (numerator, denominator). */
using TimeSignature = std::pair<int, int>;

/** A genre id written as words: "west_coast-rnb" gives "West Coast R&B", "g_funk" "G Funk". */
juce::String formatGenreIdForPrompt (const juce::String& genreId);

/** The first signature the prompt spells out, such as "7/8" or "12/8" (numerator 2..16,
    denominator 2, 4, 8 or 16, standing apart from letters and digits); else 6/8 for the Ethiopian
    grooves the prompt or genre names; else 4/4. */
TimeSignature inferTimeSignature (const juce::String& prompt, const juce::String& genre);

/** The bar count closest to `seconds` in whole groups of four bars, 4..256; 8 when any argument
    is not positive. */
int barsForSeconds (double seconds, double bpm, int numerator, int denominator);

/** The text on one line with runs of blanks made one, cut to `limit` (at least 8) characters with
    "..." when longer. */
juce::String toSingleLineSnippet (const juce::String& text, int limit);

/** The text without its "[memory:...]" blocks (a block left open runs to the end), with the
    blanks and blank lines they leave behind tidied and the result trimmed. */
juce::String stripMemoryTags (const juce::String& text);

/** The planner family a provider id belongs to, for generation requests: "claude" for
    "claude_sdk", "orvane_local" for an empty id, the trimmed lower-case id itself when unknown. */
juce::String plannerProviderFamilyFor (const juce::String& providerId);
