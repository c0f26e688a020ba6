#pragma once

#include "backend/AgentToolActivity.h"
#include "backend/LlmUsage.h"

#include <juce_core/juce_core.h>

/** One "/agent/stream" event of a running agent turn. */
struct AgentStreamEvent
{
    juce::String requestId;
    juce::String threadId { "default" };
    juce::String providerId;
    int sequenceNumber = 0;
    juce::String kind;      // "text", "tool_call", "tool_update", "usage"
    juce::String delta;
    bool hasToolActivity = false;
    AgentToolActivity toolActivity;
    bool hasUsage = false;
    LlmUsage usage;
    bool done = false;

    static AgentStreamEvent fromJson (const juce::String& text);
};
