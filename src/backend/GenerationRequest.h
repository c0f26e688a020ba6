#pragma once

#include <juce_core/juce_core.h>

/** The "/generate" payload. */
struct GenerationRequest
{
    juce::String requestId;
    int schemaVersion = 1;
    juce::String prompt;
    juce::String genre;
    int bpm = 0;
    int bars = 8;
    double durationSeconds = 0.0;
    bool explicitDuration = false;
    bool vocalPocket = false;
    juce::String genreMix;          // JSON text of a GenreMix; written only when it parses to an object
    int numTakes = 1;
    juce::String key;
    juce::String mode;
    juce::String outputDir;
    juce::StringArray instruments;
    juce::String soundfont;
    juce::String referenceUrl;
    int referenceBpm = 0;
    juce::String referenceKey;
    juce::String referenceGenre;
    juce::String scorePlan;         // JSON text; written only when it parses to an object
    juce::String plannerProvider;
    juce::String plannerProviderLabel;
    juce::var options;
    bool renderAudio = true;
    bool exportStems = false;
    bool exportMpc = false;
    bool verbose = false;

    /** One-line strict JSON; the keys keep a fixed order the backend relies on. */
    juce::String toJson() const;
};
