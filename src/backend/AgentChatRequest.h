#pragma once

#include "backend/AgentApprovalMode.h"
#include "backend/AgentSessionContext.h"

#include <juce_core/juce_core.h>

/** The "/agent/chat" payload of one agent turn. */
struct AgentChatRequest
{
    AgentChatRequest() = default;

    juce::String requestId;
    int schemaVersion = 1;
    juce::String threadId { "default" };
    juce::String projectId;
    juce::String providerId { "orvane_local" };
    juce::String mode { "chat" };   // "chat", "refine" or "generate"
    AgentApprovalMode agencyMode = AgentApprovalMode::OneClick;
    juce::String message;
    juce::String activePrompt;
    juce::String negativePrompt;
    juce::String genre;
    int bpm = 0;
    juce::String key;
    int bars = 8;
    double durationSeconds = 0.0;
    bool explicitDuration = false;
    bool vocalPocket = false;
    int numTakes = 1;
    bool stream = true;
    AgentSessionContext sessionContext;
    juce::Array<juce::var> history;   // {"role", "text"} objects, oldest first

    juce::String toJson() const;
};
