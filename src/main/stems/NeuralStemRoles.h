#pragma once

#include <juce_core/juce_core.h>

/** The stem role a track's name asks for: "vocal_texture", "brass", "strings", "woodwinds",
    "guitar", "pad", "keys", "bass", "drums", "solo", else "lead". A leading "neural " or "ai "
    and a trailing " stem" are ignored. */
juce::String neuralStemRoleFromTrackName (const juce::String& name);

/** True for an empty style or "auto", "auto-detect" and "auto_detect" in any letter case. */
bool isAutoStyleValue (const juce::String& text);

/** Where a clip's stem goes: the bar the clip starts in (at least 1) and its length in whole bars
    (1..32), or 8 bars for a clip shorter than 0.05 s. */
struct StemClipSpan
{
    int startBar = 1;
    int bars = 8;
};

StemClipSpan stemSpanForClip (double startSeconds, double durationSeconds, double tempo);

/** The style a clip's stem asks for: the first of the result's genre, the chosen genre and the
    settings' genre that is no auto value; an auto style becomes "cinematic" when the prompt or the
    track's name speaks of an orchestra. */
juce::String chooseStemStyle (const juce::String& resultGenre, const juce::String& chosenGenre,
                              const juce::String& settingsGenre, const juce::String& promptAndTrackName);

/** "prompt_only" for orchestral styles or a song without drums, else "drums_bass_only". */
juce::String chooseStemConditioning (const juce::String& style, bool songHasDrums);
