#pragma once

#include "backend/AgentActionCard.h"
#include "backend/AgentApprovalMode.h"
#include "backend/AgentToolActivity.h"
#include "backend/AgentAction.h"
#include "project/RegenerationRevertRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Project
{
/** One message of an agent thread as the chat store hands it out. */
struct AgentChatMessage
{
    juce::String id;
    juce::String role;
    juce::String title;
    juce::String body;
    juce::String suggestedPrompt;
    juce::String providerId;
    juce::String updatedAt;
    int inputTokens = 0;
    int outputTokens = 0;
    int totalTokens = 0;
    bool tokensEstimated = false;
    std::vector<AgentToolActivity> toolActivities;
    std::vector<AgentActionCard> actionCards;
    std::vector<AgentAction> dawActions;
    RegenerationRevertRecord regenerationRevert;
    bool actionsApplied = false; // its DAW actions were applied once, and never apply again
    int actionsAppliedCount = -1; // how many of them applied; -1 when not known (all are shown)
};

struct AgentThreadInfo
{
    juce::String threadId;
    juce::String title;
    juce::String providerId;
    AgentApprovalMode agencyMode = AgentApprovalMode::OneClick;
    int messageCount = 0;
    juce::String updatedAt;
};

/** One-line JSON arrays of the records; an empty list gives empty text. */
juce::String toolActivitiesToJson (const std::vector<AgentToolActivity>& activities);
juce::String actionCardsToJson (const std::vector<AgentActionCard>& cards);
juce::String dawActionsToJson (const std::vector<AgentAction>& actions);

/** Readers of those texts: anything but a JSON array gives an empty list. */
std::vector<AgentToolActivity> toolActivitiesFromJson (const juce::String& json);
std::vector<AgentActionCard> actionCardsFromJson (const juce::String& json);
std::vector<AgentAction> dawActionsFromJson (const juce::String& json);
} // namespace Project
