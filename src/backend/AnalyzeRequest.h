#pragma once

#include <juce_core/juce_core.h>

/** The "/analyze" payload: a local audio file or a web address to analyse. */
struct AnalyzeRequest
{
    juce::String requestId;
    int schemaVersion = 1;
    juce::String path;
    juce::String url;
    bool verbose = false;

    juce::String toJson() const;
};
