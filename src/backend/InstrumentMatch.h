#pragma once

#include <juce_core/juce_core.h>

/** The backend's answer to an expansion-instrument resolve request. */
struct InstrumentMatch
{
    juce::String path;
    juce::String name;
    juce::String source;
    juce::String matchType { "default" };   // "fallback" and "default" are suggestions, not matches
    float confidence = 0.0f;
    juce::String note;
    juce::String requested;
    juce::String genre;
};

InstrumentMatch parseInstrumentMatch (const juce::var& value);
