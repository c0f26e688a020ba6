#include "ui/prompt/PromptPanel.h"

#include "agent/AgentActionBatch.h"
#include "backend/AgentReply.h"
#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/Json.h"

// The end of an agent turn: its card, and what happens to the DAW actions it proposes under the
// chosen approval mode (applied at once, offered behind one click, or after confirmation).

namespace
{
bool isValidTempo (int bpm) { return bpm >= 40 && bpm <= 240; }

/** Statuses a turn can end with that are not failures. */
bool isKnownStatus (const juce::String& status)
{
    return status.isEmpty() || status == "ok" || status == "auth_required" || status == "missing_key"
           || status == "cancelled";
}

juce::String tempoOffer (const AgentReply& reply, int& bpm)
{
    for (const auto& card : reply.actionCards)
    {
        if (card.actionType == "set_bpm" && isValidTempo (card.bpm))
        {
            bpm = card.bpm;
            return card.label.isNotEmpty() ? card.label : "Set " + juce::String (card.bpm) + " BPM";
        }
    }

    bpm = isValidTempo (reply.suggestedBpm) ? reply.suggestedBpm : 0;
    return bpm > 0 ? "Set " + juce::String (bpm) + " BPM" : juce::String();
}

juce::String actionCount (int n, const char* what)
{
    return juce::String (n) + " " + what + (n == 1 ? "" : "s");
}
} // namespace

void PromptPanel::handleAgentReply (const AgentReply& reply)
{
    const auto prompt = stripMemoryTags (reply.suggestedPrompt);
    const bool signInNeeded = reply.status == "auth_required" || reply.status == "missing_key";
    const bool failed = ! isKnownStatus (reply.status);
    const int mode = agencyMode;
    ChatMessageCard* card = nullptr;

    for (auto* c : chatCards)
        if (c->getRequestId() == reply.requestId && reply.requestId.isNotEmpty())
            card = c;

    if (card == nullptr)
    {
        card = chatCards.add (new ChatMessageCard (1, "Orvane Agent", {}, {}, {}, {}, {}));
        chatContent.addAndMakeVisible (card);
    }

    if (reply.requestId.isEmpty() || reply.requestId == activeRequestId)
    {
        agentTurnRunning = false;
        activeRequestId.clear();
    }

    auto body = stripMemoryTags (reply.replyText);

    // A failed turn is shown as one, even when the backend gave no reason.
    if (failed && body.isEmpty())
        body = "Agent turn failed (" + reply.status + "): no reply from backend";

    const int actions = failed ? 0 : (int) reply.dawActions.size();
    const auto summary = summarizeAgentDawActions (reply.dawActions);

    if (actions > 0 && summary.isNotEmpty() && ! body.contains (summary))
        body << (body.isNotEmpty() ? "\n" : "") << summary;

    if (mode != 1 && ! failed)
    {
        if (reply.suggestedNegativePrompt.isNotEmpty())
            excludeEditor.setText (reply.suggestedNegativePrompt, juce::dontSendNotification);

        if (reply.suggestedBars >= 4 && reply.suggestedBars <= 256)
        {
            appState.setBars (reply.suggestedBars);
            setBarsValue (reply.suggestedBars);
        }
    }

    AgentTurnFacts facts;
    facts.approvalMode = mode;
    facts.status = reply.status;
    facts.actionCount = actions;
    facts.hasPrompt = prompt.isNotEmpty();

    int offeredBpm = 0;
    facts.tempoLabel = tempoOffer (reply, offeredBpm);

    if (mode == 3 && actions > 0 && ! signInNeeded)
    {
        const auto dawActions = reply.dawActions;
        listeners.call ([&dawActions] (Listener& l) { l.agentActionsRequested (dawActions, agentAutoDawActionsUndoName); });
        body << "\n[Auto-applied " << actionCount (actions, "DAW action") << " - Undo available]";
    }
    else if (mode == 3 && ! failed && (isValidTempo (reply.suggestedBpm) || reply.suggestedGenre.isNotEmpty()))
    {
        const int bpm = reply.suggestedBpm;
        const auto genre = reply.suggestedGenre;
        listeners.call ([bpm, &genre] (Listener& l) { l.tempoGenreChangeRequested (bpm, genre); });
        body << "\n[Auto-applied project parameters - Undo available]";
        facts.autoParametersApplied = ! signInNeeded;
    }

    const auto buttons = planAgentTurnButtons (facts);
    const auto header = reply.providerName.isNotEmpty() ? reply.providerName : juce::String ("Orvane Agent");
    card->updateContent (header + (mode == 3 ? " [Auto]" : mode == 1 ? " [Ask]" : ""), body, prompt,
                         buttons[0].label, buttons[1].label, buttons[2].label);
    wireAgentTurnCard (*card, reply, prompt, buttons);

    if (reply.hasUsage)
        card->setUsageLine (reply.usage);

    if (! reply.toolActivities.empty())
        card->setToolActivities (reply.toolActivities);

    if (reply.hasVerifierDiagnostic)
    {
        const auto report = reply.verifierDiagnostic;
        const auto reportJson = util::toJson (writeDiagnosticsReport (report), true);
        card->setDiagnostics (report);
        card->onRepair = [safeThis = juce::Component::SafePointer<PromptPanel> (this), report, reportJson]
        {
            if (safeThis != nullptr)
                safeThis->applyRepairPrompt (report, reportJson);
        };
    }

    Project::AgentChatMessage message;
    message.role = "agent";
    message.title = card->getHeaderText();
    message.body = card->getBodyText();
    message.suggestedPrompt = prompt;
    message.providerId = reply.providerId;
    message.toolActivities = reply.toolActivities;
    message.actionCards = reply.actionCards;
    message.dawActions = reply.dawActions;

    if (reply.hasUsage)
    {
        message.inputTokens = reply.usage.inputTokens;
        message.outputTokens = reply.usage.outputTokens;
        message.totalTokens = reply.usage.totalTokens;
        message.tokensEstimated = reply.usage.estimated;
    }

    appState.getProjectState().appendAgentMessage (activeThreadId, message);
    markThreadsChangedAndSave();

    for (const auto& proposal : reply.proposals)
        showGenrePackProposal (proposal);

    resized();
    layoutChatCards (true, nullptr);
}

void PromptPanel::wireAgentTurnCard (ChatMessageCard& card, const AgentReply& reply, const juce::String& prompt,
                                     const std::array<AgentTurnButton, 3>& buttons)
{
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    juce::Component::SafePointer<ChatMessageCard> safeCard (&card);
    const auto actions = reply.dawActions;
    const auto negative = reply.suggestedNegativePrompt;
    const auto genre = reply.suggestedGenre;
    const int bpm = reply.suggestedBpm, bars = reply.suggestedBars;
    int offeredBpm = 0;
    tempoOffer (reply, offeredBpm);
    const auto providerForSignIn = reply.providerId;
    const auto signInMethod = reply.authMethods.empty() ? juce::String() : reply.authMethods.front().id;

    const auto generate = [safeThis, prompt, negative, genre, bpm, bars]
    {
        if (safeThis == nullptr)
            return;

        if (negative.isNotEmpty())
            safeThis->excludeEditor.setText (negative, juce::dontSendNotification);

        if (bars >= 4 && bars <= 256)
        {
            safeThis->appState.setBars (bars);
            safeThis->setBarsValue (bars);
        }

        if (isValidTempo (bpm) || genre.isNotEmpty())
            safeThis->listeners.call ([bpm, &genre] (Listener& l) { l.tempoGenreChangeRequested (bpm, genre); });

        safeThis->generateFromPrompt (prompt);
    };

    const auto undo = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->listeners.call ([] (Listener& l) { l.agentUndoRequested(); });
    };

    // A reply's actions apply once, in either approval mode that asks first: afterwards its card
    // offers only their undo.
    const auto apply = [safeThis, safeCard, actions, undo]
    {
        if (safeThis == nullptr || safeCard == nullptr || safeCard->areActionsApplied())
            return;

        safeCard->markActionsApplied ("Undo", undo);
        safeThis->listeners.call ([&actions] (Listener& l) { l.agentActionsRequested (actions, agentDawActionsUndoName); });
    };

    const auto actionFor = [&] (AgentTurnAction action) -> std::function<void()>
    {
        switch (action)
        {
            case AgentTurnAction::generate:
                return generate;
            case AgentTurnAction::editPrompt:
                return [safeThis, prompt]
                {
                    if (safeThis == nullptr)
                        return;

                    safeThis->composerEditor.setText (prompt, juce::dontSendNotification);
                    safeThis->composerEditor.grabKeyboardFocus();
                };
            case AgentTurnAction::applyActions:
            case AgentTurnAction::confirmApply:
                return apply;
            case AgentTurnAction::undo:
                return undo;
            case AgentTurnAction::keepTempo:
                return [safeThis, offeredBpm, genre]
                {
                    if (safeThis != nullptr)
                        safeThis->listeners.call ([offeredBpm, &genre] (Listener& l)
                                                  { l.tempoGenreChangeRequested (offeredBpm, genre); });
                };
            case AgentTurnAction::signIn:
                return [safeThis, providerForSignIn, signInMethod]
                {
                    if (safeThis == nullptr)
                        return;

                    // One sign-in per provider every three seconds, however often the button is pressed.
                    const auto key = providerForSignIn.trim().toLowerCase();
                    const auto now = juce::Time::currentTimeMillis();
                    const auto last = safeThis->lastSignInMs.find (key);

                    if (last != safeThis->lastSignInMs.end() && now - last->second < 3000)
                        return;

                    safeThis->lastSignInMs[key] = now;
                    safeThis->listeners.call ([&] (Listener& l) { l.providerLoginRequested (providerForSignIn, signInMethod); });
                };
            case AgentTurnAction::openSettings:
                return [safeThis]
                {
                    if (safeThis != nullptr)
                        safeThis->openAgentSettings (true);
                };
            case AgentTurnAction::none:
                break;
        }

        return {};
    };

    card.onPrimaryAction = actionFor (buttons[0].action);
    card.onSecondaryAction = actionFor (buttons[1].action);
    card.onTertiaryAction = actionFor (buttons[2].action);
}
