#include "ui/prompt/PromptPanel.h"

#include "backend/AgentReply.h"
#include "backend/RequestId.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

// The first half of an agent turn: sending the composer text (or a stem to refine), the live card
// that waits for the reply, the offline answer, and cancelling or abandoning a running turn.

namespace
{
constexpr int cancelledTurnsKept = 16;
const juce::String offlineReplyText { "Backend is currently offline. Prepared your prompt draft below - start or "
                                      "reconnect the server, then click Generate This." };

bool showsPlaceholder (const juce::String& body)
{
    return body == "Thinking..." || body.startsWith ("Connecting to ");
}
} // namespace

PromptPanel::ChatMessageCard& PromptPanel::addLiveAgentCard (const juce::String& header, const juce::String& body,
                                                            const juce::String& requestId)
{
    return addChatCard (new ChatMessageCard (1, header, body, {}, {}, {}, requestId));
}

void PromptPanel::sendAgentMessage()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto text = composerEditor.getText().trim();

    if (text.isEmpty())
    {
        sayWhatToAsk();
        return;
    }

    stemRefines.clearPending();

    // A new message first ends the one still running, visibly.
    if (agentTurnRunning && activeRequestId.isNotEmpty())
        cancelAgentTurn();

    addUserMessageCard (text, true);
    composerEditor.clear(); // with its undo history
    resized();

    auto& project = appState.getProjectState();

    if (activeThreadId.isEmpty())
        activeThreadId = project.getActiveAgentThreadId();

    project.setAgentThreadProviderAndMode (activeThreadId, getSelectedProviderId(), (AgentApprovalMode) agencyMode);
    markThreadsChangedAndSave();

    const auto length = resolvePromptLength (text);
    requestSeconds = length.seconds;
    requestSecondsExplicit = length.explicitLength;

    // Read after the message was stored, so the history ends with it.
    auto request = makeAgentTurnRequest (text);
    request.mode = refineBasePrompt.isNotEmpty() ? "refine" : "chat";
    request.activePrompt = refineBasePrompt;
    request.bars = length.bars;
    request.durationSeconds = length.seconds;
    request.explicitDuration = length.explicitLength;

    if (backendConnected)
    {
        activeRequestId = request.requestId;
        sentTurnRequestId = request.requestId;
        sentTurnProviderId = request.providerId;
        agentTurnRunning = true;
        updateAgentSendButton();

        auto name = getProviderDisplayName (request.providerId);

        if (name.isEmpty())
            name = "Orvane Agent";

        addLiveAgentCard (name, "Connecting to " + name + "...", request.requestId);
        layoutChatCards (true, nullptr);
        listeners.call ([&request] (Listener& l) { l.agentChatRequested (request); });
        return;
    }

    // Offline: a local answer keeps the message as a prompt draft for later.
    AgentReply reply;
    reply.requestId = request.requestId;
    reply.threadId = activeThreadId;
    reply.providerId = request.providerId;
    reply.providerName = "Orvane Local (Offline)";
    reply.replyText = offlineReplyText;
    reply.suggestedPrompt = stripMemoryTags (refineBasePrompt.isNotEmpty() ? refineBasePrompt + ", " + text : text);
    reply.suggestedAction = "generate";
    reply.status = "ok";
    runAgentTurnAsync (reply);
}

AgentChatRequest PromptPanel::makeAgentTurnRequest (const juce::String& message) const
{
    AgentChatRequest request;
    request.requestId = makeRequestId();
    request.schemaVersion = 1;
    request.threadId = activeThreadId;
    request.projectId = agentSettingsProjectId();
    request.providerId = getSelectedProviderId();
    request.agencyMode = (AgentApprovalMode) agencyMode;
    request.message = message;
    request.negativePrompt = excludeEditor.getText().trim();
    request.genre = genreId.isNotEmpty() ? genreId : appState.getGenre();
    request.bpm = appState.getBpm();
    request.key = appState.getKey();
    request.vocalPocket = vocalPocket;
    request.numTakes = appState.getNumTakes();
    request.stream = true;
    request.sessionContext = buildSessionContext();

    const auto history = appState.getProjectState().buildAgentHistory (activeThreadId);

    if (const auto* entries = history.getArray())
        request.history = *entries;

    return request;
}

bool PromptPanel::cancelAgentTurn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! agentTurnRunning || activeRequestId.isEmpty())
        return false;

    const auto id = activeRequestId;
    stemRefines.forget (id);
    rememberCancelledTurn (id);
    listeners.call ([&id] (Listener& l) { l.agentCancelRequested (id); });

    if (auto* card = findLiveAgentCard (id))
    {
        const auto& body = card->getBodyText();
        const auto finished = card->showsPlaceholder() || showsPlaceholder (body) ? juce::String ("Turn cancelled. [Cancelled]")
                                                                                 : body + "\n[Cancelled]";
        card->updateContent ({}, finished, {}, {}, {}, {});
    }

    agentTurnRunning = false;
    activeRequestId.clear();
    updateAgentSendButton();
    layoutChatCards (false, nullptr);
    return true;
}

void PromptPanel::abandonAgentTurn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! agentTurnRunning || activeRequestId.isEmpty())
        return;

    const auto id = activeRequestId;
    stemRefines.forget (id);
    rememberCancelledTurn (id);
    listeners.call ([&id] (Listener& l) { l.agentCancelRequested (id); });
    agentTurnRunning = false;
    activeRequestId.clear();
    updateAgentSendButton();
}

void PromptPanel::clearAgentConversation()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    abandonAgentTurn();

    if (activeThreadId.isNotEmpty())
        appState.getProjectState().clearAgentThread (activeThreadId);

    markThreadsChangedAndSave();

    // The emptied thread rebuilds as the starter card, with the turn state reset.
    rebuildThreadCards (activeThreadId);
}

void PromptPanel::updateAgentSendButton()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    askButton.setButtonText (agentTurnRunning ? "Stop" : "Ask Agent");
    askButton.setColour (juce::TextButton::buttonColourId,
                         agentTurnRunning ? juce::Colour (0xFFF44336).withAlpha ((juce::uint8) 199)
                                          : juce::Colour (0xFF2D2D30));
    askButton.setEnabled (! generating);
}

PromptPanel::ChatMessageCard* PromptPanel::findLiveAgentCard (const juce::String& requestId) const
{
    if (requestId.isEmpty())
        return nullptr;

    for (int i = chatCards.size(); --i >= 0;)
        if (auto* card = chatCards.getUnchecked (i); card->isStreamingTurn() && card->getRequestId() == requestId)
            return card;

    return nullptr;
}

bool PromptPanel::isAgentTurnCancelled (const juce::String& requestId) const
{
    return requestId.isNotEmpty() && cancelledRequestIds.contains (requestId);
}

void PromptPanel::rememberCancelledTurn (const juce::String& requestId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (requestId.isEmpty())
        return;

    cancelledRequestIds.removeString (requestId);
    cancelledRequestIds.add (requestId);

    while (cancelledRequestIds.size() > cancelledTurnsKept)
        cancelledRequestIds.remove (0);
}
