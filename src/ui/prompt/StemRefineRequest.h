#pragma once

#include "ui/prompt/StemRefineTurns.h"

/** "prompt_only", "drums_bass_only", "rhythm_bed" or "full_mix" for any spelling of them
    ("Drums + Bass", "`rhythm`."), or an empty text when the text names none. */
juce::String normalizeStemConditioningMode (const juce::String& text);

/** The fixed-layout message an agent turn sends to refine or invent one stem. */
juce::String buildStemRefineRequestText (const StemRefineContext& context);
