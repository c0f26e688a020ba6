#pragma once

#include <juce_core/juce_core.h>

/** The "/regenerate" payload: a bar range of some tracks generated again. */
struct RegenerationRequest
{
    juce::String requestId;
    int schemaVersion = 1;
    int startBar = 0;
    int endBar = 4;
    juce::StringArray tracks;
    juce::String seedStrategy { "new" };
    juce::String prompt;
    int bpm = 0;            // these four go inside "options"
    juce::String key;
    juce::String mode;
    juce::String genre;
    juce::var options;      // its properties override the four above

    juce::String toJson() const;
};
