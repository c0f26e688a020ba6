#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The "/take/select" payload. */
struct TakeSelectRequest
{
    juce::String requestId;
    juce::String track;
    juce::String takeId;

    juce::String toJson() const;
};

/** The "/take/render" payload. */
struct TakeRenderRequest
{
    juce::String requestId;
    juce::String track;
    juce::String takeId;
    bool useComp = false;
    std::map<juce::String, juce::String> selectedTakes;   // written in key order, blank entries dropped
    juce::String outputPath;

    juce::String toJson() const;
};
