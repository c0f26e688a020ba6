#pragma once

#include "backend/AgentActionCard.h"
#include "backend/AgentApprovalMode.h"
#include "backend/AgentToolActivity.h"
#include "backend/AgentAction.h"
#include "backend/AgentAuthMethod.h"
#include "backend/DiagnosticsReport.h"
#include "backend/GenrePackProposal.h"
#include "backend/LlmUsage.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The final "/agent/reply" of an agent turn. */
struct AgentReply
{
    juce::String requestId;
    juce::String threadId { "default" };
    juce::String providerId;
    juce::String providerName;
    AgentApprovalMode agencyMode = AgentApprovalMode::OneClick;
    juce::String replyText;
    juce::String suggestedPrompt;
    juce::String suggestedNegativePrompt;
    juce::String suggestedAction;
    juce::String suggestedGenre;
    int suggestedBpm = 0;
    int suggestedBars = 0;
    juce::StringArray toolNotes;
    std::vector<AgentToolActivity> toolActivities;
    std::vector<AgentActionCard> actionCards;
    std::vector<AgentAction> dawActions;
    bool hasUsage = false;
    LlmUsage usage;
    juce::StringArray memoryApplied;
    bool streamed = false;
    juce::String status { "ok" };   // also "auth_required", "missing_key", "cancelled"
    juce::String actualProviderId;
    juce::String actualModelId;
    bool fallbackUsed = false;
    juce::String fallbackReason;
    std::vector<AgentAuthMethod> authMethods;
    bool hasVerifierDiagnostic = false;
    DiagnosticsReport verifierDiagnostic;
    std::vector<GenrePackProposal> proposals;

    /** Never fails: text that is not a JSON object gives the defaults (status "ok").
        An object without "status" reads an empty status. */
    static AgentReply fromJson (const juce::String& text);
};
