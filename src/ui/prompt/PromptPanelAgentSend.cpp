/*
 * Sends the composer text as an agent request and looks after the turn until it is answered or
 * dropped. sendAgentMessage stores the user's message first and builds the request from the
 * project's state; online it then marks the turn as running, adds a waiting card and tells the
 * listeners, while offline it feeds a locally made reply into the panel. cancelAgentTurn and
 * abandonAgentTurn both remember the request id, which is how handleAgentReply recognises a late
 * reply and drops it. The card, the turn state and the stem refines are tied together by that
 * request id.
 */
#include "ui/prompt/PromptPanel.h"

#include "backend/AgentReply.h"
#include "backend/RequestId.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

// The first half of an agent turn: sending the composer text (or a stem to refine), the live card
// that waits for the reply, the offline answer, and cancelling or abandoning a running turn.

namespace
{
const juce::String offlineReplyText { "Backend is currently offline. Prepared your prompt draft below - start or "
                                      "reconnect the server, then click Generate This." };

// Tells waiting text from real reply text, so cancelling can replace the one and keep the other.
// The second prefix has to match the body sendAgentMessage gives its live card.
bool showsPlaceholder (const juce::String& body)
{
    return body == "Thinking..." || body.startsWith ("Connecting to ");
}
} // namespace

// The request id is what findLiveAgentCard matches on; cards that wait for no reply are added with
// an empty one.
PromptPanel::ChatMessageCard& PromptPanel::addLiveAgentCard (const juce::String& header, const juce::String& body,
                                                            const juce::String& requestId)
{
    return chatCards->add (new ChatMessageCard (1, header, body, {}, {}, {}, requestId));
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

    // A stem refine still pending from earlier could otherwise make handleAgentReply treat the
    // answer to this message as a stem proposal.
    stemRefines.clearPending();

    // A new message first ends the one still running, visibly.
    if (agentTurn.canCancel())
        cancelAgentTurn();

    addUserMessageCard (text, true);
    composerEditor.clear(); // with its undo history
    resized();

    auto& project = appState.getProjectState();

    if (activeThreadId.isEmpty())
        activeThreadId = project.getAgentChat().getActiveAgentThreadId();

    project.getAgentChat().setAgentThreadProviderAndMode (activeThreadId, getSelectedProviderId(), (AgentApprovalMode) agencyMode);
    threadsFile.markChangedAndSave();

    const auto length = options.resolvePromptLength (text);
    options.noteRequestLength (length);

    // Read after the message was stored, so the history ends with it.
    auto request = makeAgentTurnRequest (text);
    // The refine base is the prompt last suggested by a shown reply. With one, the message is sent
    // as a change to that prompt; without one, it is plain chat.
    request.mode = agentTurn.getRefineBase().isNotEmpty() ? "refine" : "chat";
    request.activePrompt = agentTurn.getRefineBase();
    request.bars = length.bars;
    request.durationSeconds = length.seconds;
    request.explicitDuration = length.explicitLength;

    if (backendConnected)
    {
        // The turn state and the card are set up before the listeners hear of the request, so even
        // a reply that came back during the call would find both.
        agentTurn.send (request.requestId, request.providerId);
        updateAgentSendButton();

        auto name = getProviderDisplayName (request.providerId);

        if (name.isEmpty())
            name = "Orvane Agent";

        addLiveAgentCard (name, "Connecting to " + name + "...", request.requestId);
        chatCards->layout (true, nullptr);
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
    // With a refine base of "warm pads" and the text "add drums" the draft becomes "warm pads, add
    // drums"; with no base it is the text alone.
    reply.suggestedPrompt = stripMemoryTags (agentTurn.getRefineBase().isNotEmpty() ? agentTurn.getRefineBase() + ", " + text : text);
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
    request.projectId = agentSettings->getProjectId();
    request.providerId = getSelectedProviderId();
    request.agencyMode = (AgentApprovalMode) agencyMode;
    request.message = message;
    request.negativePrompt = exclude.getText().trim();
    // A genre picked in the panel's options wins over the project's genre.
    request.genre = options.getGenreId().isNotEmpty() ? options.getGenreId() : appState.getGenre();
    request.bpm = appState.getBpm();
    request.key = appState.getKey();
    request.vocalPocket = options.isVocalPocketEnabled();
    request.numTakes = appState.getNumTakes();
    request.stream = true;
    request.sessionContext = buildSessionContext();

    const auto history = appState.getProjectState().getAgentChat().buildAgentHistory (activeThreadId);

    if (const auto* entries = history.getArray())
        request.history = *entries;

    return request;
}

// Ends the running turn but keeps its card, marked as cancelled. Returns false, with nothing
// changed, when no turn can be cancelled.
bool PromptPanel::cancelAgentTurn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! agentTurn.canCancel())
        return false;

    const auto id = agentTurn.getRequestId();
    stemRefines.forget (id);
    agentTurn.rememberCancelled (id);
    listeners.call ([&id] (Listener& l) { l.agentCancelRequested (id); });

    if (auto* card = chatCards->findLiveAgentCard (id))
    {
        const auto& body = card->getBodyText();
        // "Thinking..." becomes "Turn cancelled. [Cancelled]", while a partly received "Try a
        // slower" keeps its text and gains a "[Cancelled]" line.
        const auto finished = card->showsPlaceholder() || showsPlaceholder (body) ? juce::String ("Turn cancelled. [Cancelled]")
                                                                                 : body + "\n[Cancelled]";
        card->updateContent ({}, finished, {}, {}, {}, {});
    }

    agentTurn.finish();
    updateAgentSendButton();
    chatCards->layout (false, nullptr);
    return true;
}

// Ends the turn like cancelAgentTurn but leaves the card alone, for callers such as
// clearAgentConversation that rebuild the cards anyway.
void PromptPanel::abandonAgentTurn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! agentTurn.canCancel())
        return;

    const auto id = agentTurn.getRequestId();
    stemRefines.forget (id);
    agentTurn.rememberCancelled (id);
    listeners.call ([&id] (Listener& l) { l.agentCancelRequested (id); });
    agentTurn.finish();
    updateAgentSendButton();
}

void PromptPanel::clearAgentConversation()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Ended before the thread is emptied, so a late reply is dropped instead of being appended to
    // the cleared thread.
    abandonAgentTurn();

    if (activeThreadId.isNotEmpty())
        appState.getProjectState().getAgentChat().clearAgentThread (activeThreadId);

    threadsFile.markChangedAndSave();

    // The emptied thread rebuilds as the starter card, with the turn state reset.
    rebuildThreadCards (activeThreadId);
}

void PromptPanel::updateAgentSendButton()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    askButton.setButtonText (agentTurn.isBusy() ? "Stop" : "Ask Agent");
    askButton.setColour (juce::TextButton::buttonColourId,
                         agentTurn.isBusy() ? juce::Colour (0xFFF44336).withAlpha ((juce::uint8) 199)
                                          : juce::Colour (0xFF2D2D30));
    // Generation blocks the button in both of its roles, "Ask Agent" and "Stop".
    askButton.setEnabled (! generating);
}
