#pragma once

#include <juce_core/juce_core.h>

/** Token and cost use of one agent turn. */
struct LlmUsage
{
    juce::String providerId;
    juce::String acpHostId;
    juce::String modelId;
    int inputTokens = 0;
    int outputTokens = 0;
    int cachedTokens = 0;
    int reasoningTokens = 0;
    int totalTokens = 0;
    double estimatedCostUsd = 0.0;
    int latencyMs = 0;
    bool estimated = false;

    /** A total of 0 or less becomes input + output + reasoning tokens. */
    static LlmUsage fromVar (const juce::var& value);
};
