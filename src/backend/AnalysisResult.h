#pragma once

#include <juce_core/juce_core.h>

/** An "/analyze_result" reply. */
struct AnalysisResult
{
    juce::String requestId;
    bool success = false;
    float bpm = 0.0f;
    float bpmConfidence = 0.0f;
    juce::String key;
    juce::String mode;
    float keyConfidence = 0.0f;
    juce::String estimatedGenre;
    float genreConfidence = 0.0f;
    juce::String promptHints;
    juce::StringArray styleTags;
    juce::String rawJson;   // the whole reply as received

    /** Never fails: the raw text is always kept, the rest read when it is a JSON object. */
    static AnalysisResult fromJson (const juce::String& text);
};
