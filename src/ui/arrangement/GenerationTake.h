#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rating of a take as the take panel shows it and reports it. */
enum class TakeRating : int
{
    disliked = -1,
    none = 0,
    liked = 1
};

/** Any integer as a rating: its sign. */
TakeRating clampTakeRating (int rating) noexcept;

/** One take of one track, as the takes description of a multi-take generation carries it. */
struct GenerationTake
{
    juce::String takeId;
    juce::String track;
    int seed = 0;
    juce::String variationType;
    juce::String midiPath;

    /** Reads the five keys of an object; anything else gives an empty take. */
    static GenerationTake fromVar (const juce::var& value);
};

/** A track name as a title and an optional subtitle ("bass: deep_sub" is "Bass" and "Deep Sub"). */
struct TrackDisplayName
{
    juce::String title;
    juce::String subtitle;
};

// Text rules shared by the take panel, its rows and the main component. None of them fails: a
// text they cannot use gives an empty text, 0 or a fixed default.

/** The take number in a take id, a label or a bare number, or 0 when it holds none. */
int parseTakeNumber (const juce::String& reference);
juce::String makeTakeLabel (const GenerationTake& take, int index);
juce::String makeTakeTooltip (const juce::String& label, const GenerationTake& take, const juce::String& variationName);
juce::String variationDisplayName (const juce::String& variationType);
juce::String variationBadgeText (const juce::String& variationType);
/** Words split at spaces, '_' and '-', each capitalised, joined by single spaces. */
juce::String prettifyName (const juce::String& text);
/** "Bass_take_3" gives "Bass"; anything without a numbered "_take_" suffix is only trimmed. */
juce::String stripTakeSuffix (const juce::String& text);
TrackDisplayName splitTrackDisplayName (const juce::String& trackName);
/** The title, and " - " with the subtitle when there is one. */
juce::String makeTrackDisplayLabel (const juce::String& trackName);
/** The key under which track names match loosely: "Bass: Deep Sub [alt]" and "bass_take_4" give "bass". */
juce::String normaliseTrackBaseName (const juce::String& trackName);
juce::Colour laneAccentColourForTrack (const juce::String& trackName);
