#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** A "/progress" notice. */
struct GenerationProgress
{
    juce::String requestId;
    juce::String step;
    float percent = 0.0f;   // completed fraction 0..1 as sent; not clamped
    juce::String message;

    /** A fraction that shows as 0-100 %; any other is refused. */
    static bool isFractionInRange (float fraction) noexcept
    {
        return std::isfinite (fraction) && fraction >= 0.0f && fraction <= 1.0f;
    }
    bool isInRange() const noexcept { return isFractionInRange (percent); }

    /** Never fails: text that is not a JSON object gives the defaults. */
    static GenerationProgress fromJson (const juce::String& text);
};
