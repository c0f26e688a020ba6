/*
 * Builds chat cards from new messages, stored threads and live stream events. The add methods can
 * also append a message to the project's chat record; rebuildThreadCards sends stored messages
 * through them with storing switched off. Stream events pass a series of filters, then update the
 * card found by request id or a new one. activeThreadId and agentTurn are the shared state that
 * decides which thread is written to and which events are accepted.
 */
#include "ui/prompt/PromptPanel.h"

#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "ui/prompt/RegenerationCards.h"
#include "util/ThreadChecks.h"

// The chat's system and user cards, the thread's cards rebuilt, and the stream events that fill
// a turn's card.

PromptPanel::ChatMessageCard& PromptPanel::addAgentMessageCard (const juce::String& header, const juce::String& body,
                                                                const juce::String& prompt,
                                                                const juce::String& firstButtonLabel, bool store)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stripped once, here, so that the card, both button actions and the stored record all use the
    // same text.
    const auto cleanPrompt = stripMemoryTags (prompt);
    // The caller's label wins. With no label, a prompt such as "dark techno" gives "New
    // Variation", and no prompt gives an empty label.
    const auto first = firstButtonLabel.isNotEmpty() ? firstButtonLabel
                       : cleanPrompt.isNotEmpty()    ? juce::String ("New Variation")
                                                     : juce::String();
    auto* card = &chatCards->add (new ChatMessageCard (2, header, body, cleanPrompt, first,
                                                      cleanPrompt.isNotEmpty() ? "Use in Composer" : "", {}));

    // Without a prompt this method binds no action; showReferenceAnalysisCard relies on that to
    // set its own primary action.
    if (cleanPrompt.isNotEmpty())
    {
        juce::Component::SafePointer<PromptPanel> safeThis (this);
        card->onPrimaryAction = [safeThis, cleanPrompt]
        {
            if (safeThis != nullptr)
                safeThis->generateFromPrompt (cleanPrompt);
        };
        card->onSecondaryAction = [safeThis, cleanPrompt]
        {
            if (safeThis == nullptr)
                return;

            safeThis->composerEditor.setText (cleanPrompt, juce::dontSendNotification);
            safeThis->composerEditor.grabKeyboardFocus();
        };
    }

    if (store)
    {
        Project::AgentChatMessage message;
        message.role = "system";
        message.title = header;
        message.body = body;
        message.suggestedPrompt = cleanPrompt;

        // The thread id is filled in at the first stored message if none is set yet, and it stays
        // set for later messages and for the stream filter.
        if (activeThreadId.isEmpty())
            activeThreadId = appState.getProjectState().getAgentChat().getActiveAgentThreadId();

        appState.getProjectState().getAgentChat().appendAgentMessage (activeThreadId, message);
        threadsFile.markChangedAndSave();
    }

    chatCards->layout (true, nullptr);
    return *card;
}

PromptPanel::ChatMessageCard& PromptPanel::addUserMessageCard (const juce::String& messageText, bool store)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& card = chatCards->add (new ChatMessageCard (0, "You", messageText, {}, {}, {}, {}));

    if (store)
    {
        Project::AgentChatMessage message;
        message.role = "user";
        message.title = "You";
        message.body = messageText;
        // A message is recorded with a provider id even when none is selected.
        message.providerId = getSelectedProviderId().isNotEmpty() ? getSelectedProviderId() : juce::String ("orvane_local");

        if (activeThreadId.isEmpty())
            activeThreadId = appState.getProjectState().getAgentChat().getActiveAgentThreadId();

        appState.getProjectState().getAgentChat().appendAgentMessage (activeThreadId, message);
        threadsFile.markChangedAndSave();
    }

    chatCards->layout (true, nullptr);
    return card;
}

void PromptPanel::runAgentTurnAsync (const AgentReply& reply)
{
    onMessageThread ([reply] (PromptPanel& self) { self.handleAgentReply (reply); }, false);
}

void PromptPanel::handleAgentStreamEventAsync (const AgentStreamEvent& event)
{
    onMessageThread ([event] (PromptPanel& self) { self.handleAgentStreamEvent (event); }, false);
}

void PromptPanel::handleAgentStreamEvent (const AgentStreamEvent& event)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Comes first so that late events of a cancelled request neither touch its card nor create a
    // new one.
    if (agentTurn.isCancelled (event.requestId))
        return;

    auto* card = chatCards->findLiveAgentCard (event.requestId);

    // Events of a thread that is not shown are dropped unless their card is already here.
    if (card == nullptr && event.threadId.isNotEmpty() && event.threadId != "default" && activeThreadId.isNotEmpty()
        && event.threadId != activeThreadId)
        return;

    if (card == nullptr)
    {
        // With "r1" running, an event for "r2" that has no card is dropped. If either id is empty
        // the event goes on.
        if (event.requestId.isNotEmpty() && agentTurn.getRequestId().isNotEmpty() && event.requestId != agentTurn.getRequestId())
            return;

        // A closing event with nothing to show must not create an empty card.
        if (event.done && event.delta.isEmpty() && ! event.hasToolActivity && ! event.hasUsage)
            return;

        // A turn the backend started by itself is adopted as the running one.
        if (agentTurn.getRequestId().isEmpty() && event.requestId.isNotEmpty() && ! event.done)
        {
            // Once adopted, this id makes the check above drop cardless events of other requests,
            // and lets the done event below end the turn.
            agentTurn.adopt (event.requestId);
            updateAgentSendButton();
        }

        card = &addLiveAgentCard (event.providerId.isNotEmpty() ? event.providerId : juce::String ("Orvane Agent"), {},
                                  event.requestId);
    }

    if (event.kind == "text")
    {
        card->appendStreamText (event.delta);
    }
    else if ((event.kind == "tool_call" || event.kind == "tool_update") && event.hasToolActivity)
    {
        // A tool call's later updates replace its first entry.
        auto activities = card->getToolActivities();
        const auto& update = event.toolActivity;
        // Updates match by call id: two events with "c1" leave one entry, in its first position,
        // holding the newer data whole. An empty id never matches, so each such event adds an
        // entry.
        auto same = std::find_if (activities.begin(), activities.end(), [&update] (const AgentToolActivity& a)
                                  { return update.toolCallId.isNotEmpty() && a.toolCallId == update.toolCallId; });

        if (same != activities.end())
            *same = update;
        else
            activities.push_back (update);

        card->setToolActivities (activities);
    }
    else if (event.kind == "usage" && event.hasUsage)
    {
        card->setUsageLine (event.usage);
    }

    // The reply still follows; until then a new message may be sent.
    if (event.done && event.requestId.isNotEmpty() && event.requestId == agentTurn.getRequestId())
    {
        agentTurn.streamEnded();
        updateAgentSendButton();
    }

    chatCards->layout (true, nullptr);
}

void PromptPanel::restoreAgentChatState()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The running turn is given up before activeThreadId changes, so it is not carried into the
    // restored thread.
    abandonAgentTurn();
    auto& project = appState.getProjectState();
    activeThreadId = project.getAgentChat().getActiveAgentThreadId();
    setAgencyMode ((int) project.getAgentChat().getAgencyMode(), false);
    setAttachSessionContext (project.getAgentChat().getAttachContext(), false);

    // A thread with no stored provider leaves the current selection as it is.
    for (const auto& t : project.getAgentChat().listAgentThreads())
        if (t.threadId == activeThreadId && t.providerId.isNotEmpty())
            selectProvider (t.providerId);

    rebuildThreadCards (activeThreadId);
    options.restoreThreadDurationPreset (activeThreadId);
    refreshContextButton();
}

void PromptPanel::rebuildThreadCards (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();
    // State tied to the previous cards, including refine data and the running turn, is reset
    // before any stored message is read, so the empty-thread return below also starts clean.
    chatCards->clear();
    neuralStemAcceptedMs.clear();
    agentTurn.setRefineBase ({});
    stemRefines.clear();
    agentTurn.finish();
    updateAgentSendButton();

    const auto messages = project.getAgentChat().getAgentMessages (threadId);

    if (messages.empty())
    {
        showStarterPrompts();
        chatCards->layout (false, nullptr);
        return;
    }

    // Cards follow the order of the stored list, and a role other than "user" or "system" is
    // restored as an agent card.
    for (const auto& message : messages)
    {
        // Passing false for store matters here: these messages come from the record, and storing
        // them again would double the thread on each rebuild.
        if (message.role == "user")
            addUserMessageCard (message.body, false);
        else if (message.role == "system")
        {
            auto& card = addAgentMessageCard (message.title.isNotEmpty() ? message.title : juce::String ("Orvane"),
                                              message.body, message.suggestedPrompt, {}, false);

            // Only messages that carry a revert record get the binding, which needs the card just
            // created along with its thread and message.
            if (message.regenerationRevert.present)
                regenerationCards->bindRestoredRegenerationRevert (card, threadId, message);
        }
        else
            addRestoredAgentCard (message);
    }

    chatCards->layout (true, nullptr);
}
