#pragma once

#include <juce_core/juce_core.h>

/** A "/progress" notice. */
struct GenerationProgress
{
    juce::String requestId;
    juce::String step;
    float percent = 0.0f;   // completed fraction 0..1 as sent; not clamped
    juce::String message;

    /** Never fails: text that is not a JSON object gives the defaults. */
    static GenerationProgress fromJson (const juce::String& text);
};
