#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** One signal about a generated or agent-proposed result, sent with "rsi/record_feedback". */
struct PreferenceFeedback
{
    juce::String feedbackId;
    juce::String sessionId { "default" };
    juce::String timestampUtc;        // ISO 8601; the current local time when empty
    juce::String genreId { "unknown" };
    juce::String signalType { "kept" };
    int binaryLabel = 0;              // 1 positive, -1 negative, 0 none
    juce::String planHash;
    juce::String chosenPlanHash;
    juce::String rejectedPlanHash;
    double dwellSeconds = -1.0;       // negative: not measured
    double verifierReward = -1.0;     // outside 0..1: none
    juce::String providerTag;
    juce::String opinionMarkdown;
    juce::StringArray highlightedSections;
    std::vector<std::pair<int, int>> highlightedBarRanges;   // (first bar, last bar)
    juce::StringArray highlightedTracks;

    /** Always starts with "schema_version" 1; values out of range are left out. */
    juce::var toVar() const;
};

/** The local time as "YYYY-MM-DDThh:mm:ss.sss" followed by "+hh:mm", or "Z" at UTC. */
juce::String formatIsoLocalTime (const juce::Time& time);
