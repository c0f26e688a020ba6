#pragma once

#include <juce_core/juce_core.h>

/** Length and tempo words read from a prompt. Pure; none of them fails: a number that does not
    fit is passed over and the scan goes on. */

/** The tempo a prompt names as "<n> bpm" (40..240, standing apart from letters and digits);
    else `fallback` when it is a usable tempo, else 120. */
int detectPromptBpm (const juce::String& text, int fallback);

/** The bar count a prompt names as "16 bars", "a 16-bar loop" or "8 measures" (4..256); 0 for none. */
int parseExplicitBars (const juce::String& text);

/** The duration a prompt names as a clock ("1:30"), minutes ("2 minutes", "2m") or seconds
    ("90 seconds", "90s"), in seconds; 0 for none. */
double parseExplicitSeconds (const juce::String& text);

/** 60, 120, 180 or 240 for the duration box's minute items 1060..1240, else 0. */
double secondsOfDurationPreset (int presetId);
