#pragma once

#include <juce_core/juce_core.h>

/** The stem role a track's name asks for: "vocal_texture", "brass", "strings", "woodwinds",
    "guitar", "pad", "keys", "bass", "drums", "solo", else "lead". A leading "neural " or "ai "
    and a trailing " stem" are ignored. */
juce::String neuralStemRoleFromTrackName (const juce::String& name);

/** True for an empty style or "auto", "auto-detect" and "auto_detect" in any letter case. */
bool isAutoStyleValue (const juce::String& text);
