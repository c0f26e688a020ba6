#include "backend/AgentReply.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

namespace
{
template <typename Record, typename Reader>
void readList (const juce::var& value, std::vector<Record>& list, Reader&& read)
{
    if (auto* items = value.getArray())
        for (auto& item : *items)
            list.push_back (read (item));
}
} // namespace

AgentReply AgentReply::fromJson (const juce::String& json)
{
    AgentReply reply;
    auto root = parseObject (json);

    if (! isObject (root))
        return reply;

    reply.requestId = text (root, "request_id");
    reply.threadId = text (root, "thread_id");

    if (reply.threadId.isEmpty())
        reply.threadId = "default";

    reply.providerId = text (root, "provider_id");
    reply.providerName = text (root, "provider_name");
    reply.agencyMode = parseApprovalMode (text (root, "agency_mode"));
    reply.replyText = text (root, "reply_text");
    reply.suggestedPrompt = text (root, "suggested_prompt");
    reply.suggestedNegativePrompt = text (root, "suggested_negative_prompt");
    reply.suggestedAction = text (root, "suggested_action");
    reply.suggestedGenre = text (root, "suggested_genre");
    reply.suggestedBpm = integer (root, "suggested_bpm");
    reply.suggestedBars = integer (root, "suggested_bars");
    reply.streamed = boolean (root, "streamed");
    reply.status = text (root, "status");
    reply.actualProviderId = text (root, "actual_provider_id");
    reply.actualModelId = text (root, "actual_model_id");
    reply.fallbackUsed = boolean (root, "fallback_used");
    reply.fallbackReason = text (root, "fallback_reason");
    reply.toolNotes = textArray (get (root, "tool_notes"));

    readList (get (root, "tool_activities"), reply.toolActivities, AgentToolActivity::fromVar);
    readList (get (root, "action_cards"), reply.actionCards, AgentActionCard::fromVar);
    readList (get (root, "daw_actions"), reply.dawActions, parseAgentAction);

    auto usage = get (root, "usage");

    if (isObject (usage))
    {
        reply.hasUsage = true;
        reply.usage = LlmUsage::fromVar (usage);
    }

    reply.memoryApplied = textArray (get (root, "memory_applied"));
    readList (get (root, "auth_methods"), reply.authMethods, AgentAuthMethod::fromVar);

    auto diagnostic = get (root, "verifier_diagnostic");

    if (isObject (diagnostic))
    {
        reply.hasVerifierDiagnostic = true;
        reply.verifierDiagnostic = parseDiagnosticsReport (diagnostic);
    }

    readList (get (root, "rsi_proposals"), reply.proposals, GenrePackProposal::fromVar);
    return reply;
}
