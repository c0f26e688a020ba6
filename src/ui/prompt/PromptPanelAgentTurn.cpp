/*
 * Turns a finished reply into a stored message and, if its thread is on show, a chat card with up
 * to three buttons. handleAgentReply ends the turn, settles provider, stem context and thread,
 * applies what the approval mode allows, stores the message and only then fills the card. Its
 * decisions collect in an AgentTurnPlan, which wireAgentTurnCard copies into the button handlers,
 * as these run after the reply is gone. addRestoredAgentCard builds such a plan from a stored
 * message, so old and new cards share the same handlers. Project changes go out through the
 * panel's listeners.
 */
#include "ui/prompt/PromptPanel.h"

#include "agent/AgentActionBatch.h"
#include "backend/AgentReply.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "ui/prompt/AgentReplyCards.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/AgentTurnRef.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/GenrePackProposals.h"
#include "ui/prompt/PromptText.h"
#include "ui/prompt/StemDirectives.h"
#include "ui/prompt/StemRefineRequest.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <memory>
#include <utility>

// The end of an agent turn: its card, the provider that really answered, and what happens to the
// DAW actions it proposes under the chosen approval mode (applied at once, offered behind one
// click, or after confirmation).

/** What one reply decided, that its buttons act on. */
struct PromptPanel::AgentTurnPlan
{
    juce::String prompt, promptLabel;
    bool stemProposal = false;
    // Filled from the reply's stem directives or, failing that, from the refine context; the
    // buttons use them only for a stem proposal.
    juce::String stemPrompt, stemMode;
    StemRefineContext stemContext;
    // The tempo the "keep tempo" button sends, which is held apart from the reply's own
    // suggestedBpm.
    int offeredBpm = 0;
    // Lets the card's Undo accept a tempo and genre change as well as a DAW action batch.
    bool autoParametersApplied = false;
    bool actionsAutoApplied = false;
    AgentTurnRef turn;
    juce::String storedThreadId, storedMessageId; // where the reply is kept, to mark it applied
};

namespace
{

/** Statuses a turn can end with that are not failures. */
bool isKnownStatus (const juce::String& status)
{
    // An empty status counts as success. Any status outside this list makes the turn a failed one,
    // which gets no DAW actions and, if its text is empty, a standard failure message.
    return status.isEmpty() || status == "ok" || status == "auth_required" || status == "missing_key"
           || status == "cancelled";
}

juce::String actionCount (int n, const char* what)
{
    // Adds a plain "s" for every count but one: "1 DAW action", "0 DAW actions", "3 DAW actions".
    return juce::String (n) + " " + what + (n == 1 ? "" : "s");
}

juce::String describeRefusals (const AgentApplyOutcome& outcome)
{
    juce::String text;

    for (const auto& adjusted : outcome.adjustedValues)
        text << "\n[Applied: " << adjusted << "]";

    for (const auto& reason : outcome.skippedReasons)
        text << "\n[Refused: " << reason << "]";

    return text;
}

/** The lines an auto-applied batch adds to its card: what applied, then each refusal with its reason. */
juce::String describeAutoAppliedActions (const AgentApplyOutcome& outcome)
{
    juce::String text;

    if (outcome.appliedCount > 0)
        text << "\n[Auto-applied " << actionCount (outcome.appliedCount, "DAW action") << " - Undo available]";
    else
        text << "\n[No DAW actions applied]";

    return text + describeRefusals (outcome);
}

/** The lines a batch applied from the card's button adds: its "Applied (N)" state counts what
    applied, so only a batch that applied nothing says so; then each refusal with its reason. */
juce::String describeClickAppliedActions (const AgentApplyOutcome& outcome)
{
    return (outcome.appliedCount > 0 ? juce::String() : juce::String ("\n[No DAW actions applied]"))
           + describeRefusals (outcome);
}

juce::String stemSentence (const PromptPanel::StemRefineContext& context, const juce::String& mode)
{
    // The stem is named by its own name, then by its role, then by a fixed text, so the sentence
    // is complete even for an empty context.
    auto name = context.stemName.trim();

    if (name.isEmpty())
        name = context.role.trim();

    if (name.isEmpty())
        name = "Neural Stem";

    // Bars count from 1 and the range includes both ends: start 5 with 4 bars reads "Bars 5-8",
    // and start 0 with 0 bars reads "Bars 1-1".
    const int first = context.startBar < 2 ? 1 : context.startBar;
    const int last = first + (juce::jmax (1, context.barCount) - 1);
    return "Proposed stem for " + name + " (Bars " + juce::String (first) + "-" + juce::String (last)
           + ", mode: " + mode + ").";
}

/** The key a stem request is guarded by: the same stem, bars and prompt count as one request. */
juce::int64 stemRequestKey (const PromptPanel::StemRefineContext& c, const juce::String& prompt, const juce::String& mode,
                            bool replace)
{
    // The separators keep neighbouring numbers apart: track 1 with audio track 23 gives "1|23",
    // track 12 with audio track 3 gives "12|3". Replacing a stem and making a new one get
    // different keys, so pressing one button does not count as a repeat of the other.
    const auto text = juce::String (c.trackIndex) + "|" + juce::String (c.audioTrackId) + "|" + juce::String (c.clipIndex)
                      + "|" + juce::String (c.startBar) + "|" + juce::String (c.barCount) + "|" + prompt + "|" + mode
                      + (replace ? "|replace" : "|new");
    return text.hashCode64();
}
} // namespace

// Takes any finished reply, whether from the backend or made offline. The steps build on each
// other: stem context decides the body, the body must be complete before it is stored, and the
// message must be stored before the early return for threads that are not on show.
void PromptPanel::handleAgentReply (const AgentReply& reply)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* live = chatCards->findLiveAgentCard (reply.requestId);

    // Drops the late answer to a turn the user already ended, as well as a cancel notice that has
    // no card left to update.
    if (agentTurn.isCancelled (reply.requestId) || (reply.status == "cancelled" && live == nullptr))
        return;

    // Only the running turn's own reply, or one without an id, frees the send button. A reply to
    // some other request leaves the current turn busy.
    if (reply.requestId.isEmpty() || reply.requestId == agentTurn.getRequestId())
    {
        agentTurn.finish();
        updateAgentSendButton();
    }

    const bool authRequired = reply.status == "auth_required", missingKey = reply.status == "missing_key";
    const bool signInNeeded = authRequired || missingKey;
    const bool failed = ! isKnownStatus (reply.status);
    // Read once, so the whole reply is handled under one mode. Here 3 applies changes by itself
    // and 1 asks before each change.
    const int mode = agencyMode;

    // Which provider really answered.
    const bool fallback = reply.fallbackUsed
                          || (reply.actualProviderId.isNotEmpty() && ! reply.actualProviderId.equalsIgnoreCase (reply.providerId))
                          || (reply.hasUsage && reply.usage.modelId == "orvane_local_fallback");
    // A provider named by the reply wins. A fallback that names none is put down to
    // "orvane_local", and an ordinary reply to the provider that was asked.
    const auto effectiveProvider = reply.actualProviderId.isNotEmpty() ? reply.actualProviderId
                                   : fallback                          ? juce::String ("orvane_local")
                                                                       : reply.providerId;

    auto header = reply.providerName.isNotEmpty() ? reply.providerName : getProviderDisplayName (reply.providerId);

    if (header.isEmpty())
        header = "Orvane Agent";

    if (fallback)
    {
        const auto handledBy = getProviderDisplayName (effectiveProvider);
        header << (authRequired ? " [Auth Required -> Handled by "
                   : missingKey ? " [BYOK Key Needed -> Handled by "
                                : " [Fallback -> Handled by ")
               << handledBy << "]";
    }
    else
    {
        // The model that really ran is preferred over the one in the usage figures; with neither,
        // the header shows no model.
        const auto model = reply.actualModelId.isNotEmpty() ? reply.actualModelId
                           : reply.hasUsage                 ? reply.usage.modelId
                                                            : juce::String();

        if (model.isNotEmpty())
            header << " (" << model << ")";

        // The sign-in tags take precedence over the mode tags, so a card that needs a key in auto
        // mode reads "[BYOK Key Needed]" and not "[Auto]".
        header << (authRequired ? " [Auth Required]"
                   : missingKey ? " [BYOK Key Needed]"
                   : mode == 3  ? " [Auto]"
                   : mode == 1  ? " [Ask]"
                                : "");
    }

    // A stem this panel asked the agent to refine.
    AgentTurnPlan plan;
    bool hasStemContext = false;

    if (const auto* found = reply.requestId.isNotEmpty() ? stemRefines.find (reply.requestId) : nullptr)
    {
        // Copied before forget, because found points into what stemRefines holds. Forgetting it
        // means a second reply with the same id is not matched to this stem by its id.
        plan.stemContext = *found;
        stemRefines.forget (reply.requestId);
        hasStemContext = true;
    }
    else if (stemRefines.isPending() && (reply.requestId.isEmpty() || reply.replyText.containsIgnoreCase ("stem_prompt:")))
    {
        // Without a match by id, the pending refine is used only if the reply has no id or its
        // text carries a stem directive, so an ordinary chat answer is not mistaken for a stem.
        plan.stemContext = stemRefines.getPending();
        hasStemContext = true;
    }

    const auto cleanSuggested = stripMemoryTags (reply.suggestedPrompt);
    const auto stem = parseStemDirectives (reply.replyText, hasStemContext);
    plan.stemPrompt = stem.prompt;

    // An agent that ignored the directive format may still have put the stem prompt in its
    // suggested prompt, which counts only when a stem was asked about.
    if (plan.stemPrompt.isEmpty() && hasStemContext)
        plan.stemPrompt = cleanSuggested;

    // The mode comes from the directive first, then from the stem's own conditioning mode, and
    // last from the default below.
    plan.stemMode = stem.hasMode ? stem.mode : normalizeStemConditioningMode (plan.stemContext.conditioningMode);

    if (plan.stemMode.isEmpty())
        plan.stemMode = "prompt_only";

    // A reply that only asks for sign-in is no proposal, even if it has a prompt. Without a
    // context, an explicit directive counts only while a refine is pending.
    plan.stemProposal = ! signInNeeded && plan.stemPrompt.isNotEmpty()
                        && (hasStemContext || (stem.explicitStemPrompt && stemRefines.isPending()));

    juce::String body;

    if (plan.stemProposal)
    {
        if (! header.contains ("Stem Proposal"))
            header << " [Stem Proposal]";

        // The directives were parsed out of this text, so the card shows only what the agent said
        // around them.
        body = stripMemoryTags (stem.remainingText);
    }
    else
    {
        body = stripMemoryTags (reply.replyText);
    }

    // A failed turn is shown as one, even when the backend gave no reason.
    if (failed && body.isEmpty())
        body = "Agent turn failed (" + reply.status + "): no reply from backend";

    // Added only if the body does not already quote the reason, so it is not shown twice.
    if (const auto& reason = reply.fallbackReason; reason.isNotEmpty() && ! body.contains (reason))
        body << (body.isNotEmpty() ? "\n" : "") << (fallback ? "[Fallback Reason: " : "[Fallback: ") << reason << "]";

    // Repeated because the fallback reason was added after the first pass and may carry tags of
    // its own.
    body = stripMemoryTags (body);

    if (plan.stemProposal && body.isEmpty())
        body = stemSentence (plan.stemContext, plan.stemMode);

    // A reply for a thread that is not shown is only stored.
    const bool defaultThread = reply.threadId.isEmpty() || reply.threadId == "default";
    // An empty thread id and "default" both mean the thread on show.
    const auto targetThread = defaultThread ? activeThreadId : reply.threadId;
    // Hidden needs two known, different threads and no live card. With target "b", active "a" and
    // no waiting card the reply is only stored; if either id is empty, or a card is waiting, it is
    // shown.
    const bool visible = ! (targetThread.isNotEmpty() && activeThreadId.isNotEmpty() && targetThread != activeThreadId
                            && live == nullptr);

    if (visible && fallback && effectiveProvider.isNotEmpty())
    {
        // Moves the selection to the provider that answered, so the next message goes there
        // directly, and records the same choice in the thread.
        selectProvider (effectiveProvider);

        if (activeThreadId.isNotEmpty())
            appState.getProjectState().getAgentChat().setAgentThreadProviderAndMode (activeThreadId,
                                                                                     getSelectedProviderId(),
                                                                                     (AgentApprovalMode) mode);

        resized();
    }

    plan.prompt = plan.stemProposal ? plan.stemPrompt : cleanSuggested;
    const bool hasPrompt = plan.prompt.isNotEmpty();
    const bool bpmValid = isReplyTempoValid (reply.suggestedBpm);
    // A stem proposal or a failed turn offers no actions, which also keeps auto mode from applying
    // them below.
    const int actions = plan.stemProposal || failed ? 0 : (int) reply.dawActions.size();

    if (const auto summary = summarizeAgentDawActions (reply.dawActions);
        actions > 0 && summary.isNotEmpty() && ! body.contains (summary))
        body << (body.isNotEmpty() ? "\n" : "") << summary;

    int appliedAutoActions = -1; // set once an auto-applied batch has reported back

    if (visible && ! plan.stemProposal && ! failed)
    {
        // A batch and loose parameters exclude each other: when auto mode has actions to apply,
        // the reply's tempo and genre are not sent separately.
        const bool autoActions = mode == 3 && actions > 0 && ! signInNeeded;
        const bool autoParameters = mode == 3 && ! autoActions && (bpmValid || reply.suggestedGenre.isNotEmpty());

        // In ask mode nothing is touched here; the excluded text and the bars take effect when the
        // user presses the generate button.
        if (mode != 1)
        {
            if (reply.suggestedNegativePrompt.isNotEmpty())
                exclude.setText (reply.suggestedNegativePrompt);

            if (isReplyBarsValid (reply.suggestedBars))
            {
                appState.setBars (reply.suggestedBars);
                options.setBarsValue (reply.suggestedBars);
            }
        }

        if (autoActions)
        {
            plan.actionsAutoApplied = true;
            const auto dawActions = reply.dawActions;
            AgentApplyOutcome outcome;
            // Several listeners may hear this, but one outcome is kept: the first that applied or
            // skipped something. If the first returns 0 and 0 and the second 3 and 1, the card
            // reports 3 applied, and later answers are ignored.
            listeners.call ([&] (Listener& l)
                            {
                                auto heard = l.agentActionsRequested (dawActions, agentAutoDawActionsUndoName);

                                if (outcome.appliedCount == 0 && outcome.skippedCount == 0)
                                    outcome = std::move (heard);
                            });
            body << describeAutoAppliedActions (outcome);
            appliedAutoActions = outcome.appliedCount;
        }
        else if (autoParameters)
        {
            const int bpm = reply.suggestedBpm;
            const auto genre = reply.suggestedGenre;
            // One call carries both values, so either may be absent: a reply with a genre and no
            // tempo still sends its bpm as it stands.
            listeners.call ([bpm, &genre] (Listener& l) { l.tempoGenreChangeRequested (bpm, genre); });
            body << "\n[Auto-applied project parameters - Undo available]";
            plan.autoParametersApplied = ! signInNeeded;
        }
    }

    // From here on sendAgentMessage sends the user's next message as a refinement of this prompt.
    if (visible && ! plan.stemProposal && hasPrompt)
        agentTurn.setRefineBase (plan.prompt);

    // Stored in its thread, also when that thread is not shown.
    auto& project = appState.getProjectState();
    // With no thread named and none on show, the project's own active thread takes the message,
    // and the panel adopts it as its active one.
    const auto storeThread = targetThread.isNotEmpty() ? targetThread : project.getAgentChat().getActiveAgentThreadId();

    if (activeThreadId.isEmpty())
        activeThreadId = storeThread;

    Project::AgentChatMessage message;
    message.id = juce::Uuid().toString();
    message.role = "agent";
    message.actionsApplied = plan.actionsAutoApplied;

    // Left at its default otherwise. addRestoredAgentCard reads a negative count as unknown and
    // then falls back on the number of stored actions.
    if (plan.actionsAutoApplied)
        message.actionsAppliedCount = appliedAutoActions;
    message.title = header;
    message.body = body;
    message.suggestedPrompt = plan.prompt;
    message.providerId = reply.providerId;
    message.toolActivities = reply.toolActivities;
    // The cards are stored in normalised form because addRestoredAgentCard reads tempo, bars,
    // genre and negative prompt back from them.
    message.actionCards = normalizeReplyActionCards (reply, plan.prompt, plan.stemProposal);
    message.dawActions = reply.dawActions;

    if (reply.hasUsage)
    {
        message.inputTokens = reply.usage.inputTokens;
        message.outputTokens = reply.usage.outputTokens;
        message.totalTokens = reply.usage.totalTokens;
        message.tokensEstimated = reply.usage.estimated;
    }

    project.getAgentChat().appendAgentMessage (storeThread, message);
    threadsFile.markChangedAndSave();
    plan.storedThreadId = storeThread;
    plan.storedMessageId = message.id;

    // A hidden thread needs no buttons now; its card can be built from the stored message by
    // addRestoredAgentCard.
    if (! visible)
        return;

    plan.promptLabel = mode == 1 ? "Confirm & Generate" : "Generate This";
    const auto offer = replyTempoOffer (reply);
    plan.offeredBpm = offer.bpm;

    AgentTurnFacts facts;
    facts.approvalMode = mode;
    // A failed turn is planned as an ordinary one: its body already tells of the failure and its
    // action count is 0, so only a prompt or tempo can still be offered.
    facts.status = failed ? juce::String ("ok") : reply.status;
    // In auto mode the card offers to undo only what was applied.
    facts.actionCount = appliedAutoActions >= 0 ? appliedAutoActions : actions;
    facts.hasPrompt = hasPrompt;
    facts.autoParametersApplied = plan.autoParametersApplied;
    facts.tempoLabel = offer.label;
    facts.stemProposal = plan.stemProposal;
    auto buttons = planAgentTurnButtons (facts);

    // The prompt button carries the mode's own label.
    for (auto& b : buttons)
        if (b.action == AgentTurnAction::generate)
            b.label = plan.promptLabel;

    ChatMessageCard* card = live;

    if (card != nullptr)
    {
        // The waiting card is reused, so the answer appears where the user saw the request start.
        card->updateContent (header, body, plan.prompt, buttons[0].label, buttons[1].label, buttons[2].label);
    }
    else
    {
        card = &addLiveAgentCard (header, body, {});
        card->updateContent (header, body, plan.prompt, buttons[0].label, buttons[1].label, buttons[2].label);
    }

    if (! reply.toolActivities.empty())
        card->setToolActivities (reply.toolActivities);

    if (reply.hasUsage)
        card->setUsageLine (reply.usage);

    plan.turn.panel = this;
    plan.turn.card = card;
    plan.turn.providerId = effectiveProvider.isNotEmpty() ? effectiveProvider : reply.providerId;
    plan.turn.genreId = reply.suggestedGenre;

    if (reply.hasVerifierDiagnostic)
    {
        const auto report = reply.verifierDiagnostic;
        const auto reportJson = util::toJson (writeDiagnosticsReport (report), true);
        card->setDiagnostics (report);
        // The repair button can outlive this call and even the panel, so the handler owns copies
        // of the report and its JSON and checks the pointer before use.
        card->onRepair = [safeThis = juce::Component::SafePointer<PromptPanel> (this), report, reportJson]
        {
            if (safeThis != nullptr)
                safeThis->applyRepairPrompt (report, reportJson);
        };

        // The genre is taken from the reply, then from the verifier's report, then from the
        // project, so recorded outcomes carry the closest one known.
        if (plan.turn.genreId.isEmpty())
            plan.turn.genreId = report.genreId;

        plan.turn.verifierScore = report.compositeReward;
    }

    if (plan.turn.genreId.isEmpty())
        plan.turn.genreId = appState.getGenre();

    // Called only after plan.turn is complete, since the handlers take a copy of it and would miss
    // anything set later.
    wireAgentTurnCard (*card, reply, plan, buttons);

    for (const auto& proposal : reply.proposals)
        proposals->showGenrePackProposal (proposal);

    resized();
    chatCards->layout (true, nullptr);
}

// Turns a card whose batch was just applied into its final state: a disabled label, Undo if
// something changed, and generate if there is a prompt. A count of 0 leaves nothing to undo, so
// both the button and its handler are removed.
void PromptPanel::showActionsApplied (ChatMessageCard& card, int count, bool hasPrompt, std::function<void()> undo,
                                      std::function<void()> generate)
{
    // "Applied (N)" is a state, not a button: it applies nothing again; Undo takes the batch back,
    // and a batch that applied nothing has none.
    auto applied = appliedAgentTurnButtons (count, hasPrompt);
    if (count <= 0)
    {
        applied[1] = {};
        undo = nullptr;
    }
    card.onPrimaryAction = nullptr;
    card.onSecondaryAction = std::move (undo);
    card.onTertiaryAction = hasPrompt ? std::move (generate) : nullptr;
    card.relabelActionButtons (applied[0].label, applied[1].label, applied[2].label);

    // Done after relabelling, on the button that now shows the applied state; the slot may hold no
    // button, hence the check.
    if (auto* first = card.getActionButtons()[0])
        first->setEnabled (false);

    card.resized();

    if (card.onLayoutChanged)
        card.onLayoutChanged();
}

// Gives each button slot the handler for its planned action. Whatever a handler needs is copied
// out of the reply and the plan here, because both are gone by the time a button is pressed.
void PromptPanel::wireAgentTurnCard (ChatMessageCard& card, const AgentReply& reply, const AgentTurnPlan& plan,
                                     const std::array<AgentTurnButton, 3>& buttons)
{
    // The card or the panel may be deleted before a handler runs, for instance when the thread's
    // cards are rebuilt. A SafePointer then reads as null and the handler does nothing with it.
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    juce::Component::SafePointer<ChatMessageCard> safeCard (&card);
    const auto turn = plan.turn;
    const auto actions = reply.dawActions;
    const auto prompt = plan.prompt;
    const auto negative = reply.suggestedNegativePrompt;
    const auto genre = reply.suggestedGenre;
    const int bpm = reply.suggestedBpm, bars = reply.suggestedBars;
    const int offeredBpm = plan.offeredBpm;
    const bool acceptsParameterUndo = plan.autoParametersApplied;
    // The provider the user chose for the turn, whatever the reply names (a fallback names its own).
    const auto providerForSignIn = agentTurn.signInProviderFor (reply.requestId, reply.providerId);
    // The first method listed is used; with none listed, the login request gets an empty method.
    const auto signInMethod = reply.authMethods.empty() ? juce::String() : reply.authMethods.front().id;

    // The suggested settings go in before generateFromPrompt, so the generation starts with them
    // in place. In ask mode this is the point where the excluded text and bars first take effect.
    const std::function<void()> generate = [safeThis, turn, prompt, negative, genre, bpm, bars]
    {
        if (safeThis == nullptr)
            return;

        turn.recordOutcome ("kept", 1);

        if (negative.isNotEmpty())
            safeThis->exclude.setText (negative);

        if (isReplyBarsValid (bars))
        {
            safeThis->appState.setBars (bars);
            safeThis->options.setBarsValue (bars);
        }

        // Sent if either value is usable, so the listener can receive a genre together with a
        // tempo that is not valid.
        if (isReplyTempoValid (bpm) || genre.isNotEmpty())
            safeThis->listeners.call ([bpm, &genre] (Listener& l) { l.tempoGenreChangeRequested (bpm, genre); });

        safeThis->generateFromPrompt (prompt);
    };

    // Only an agent change is taken back: a user's own later edit stays, and sends no outcome.
    const std::function<void()> undo = [safeThis, turn, acceptsParameterUndo]
    {
        if (safeThis == nullptr)
            return;

        // The undo history is judged by the name of its latest entry. If the user moved a clip
        // after the agent's batch, that name is no agent name, and the press only sets a status
        // text.
        const auto last = safeThis->appState.getProjectState().getUndoManager().getUndoDescription();

        if (last != agentDawActionsUndoName && last != agentAutoDawActionsUndoName
            && ! (acceptsParameterUndo && last == agentParametersUndoName))
        {
            safeThis->setStatus ("Agent", "Last edit is not an agent action - use Undo");
            return;
        }

        turn.recordOutcome ("undone", -1);
        safeThis->listeners.call ([] (Listener& l) { l.agentUndoRequested(); });
    };

    // Builds the handler for both stem buttons; replace picks the callback and is also part of the
    // request key.
    const auto stemAction = [safeThis, turn, context = plan.stemContext, stemPrompt = plan.stemPrompt,
                             stemMode = plan.stemMode] (bool replace) -> std::function<void()>
    {
        return [=]
        {
            // A request that is not accepted, such as a repeated press, records no outcome and
            // starts no work.
            if (safeThis == nullptr || ! safeThis->acceptNeuralStemRequest (stemRequestKey (context, stemPrompt, stemMode, replace)))
                return;

            turn.recordOutcome ("kept", 1);

            // The callback is optional: with none set, the outcome is still recorded but no stem
            // is requested.
            if (const auto& handler = replace ? safeThis->onRefineStemInPlace : safeThis->onNewStem)
                handler (context, stemPrompt, stemMode);
        };
    };

    // Captures by reference because it is used only while this function runs; the handlers it
    // returns copy what they need.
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

                    // Only fills the composer for the user to edit; nothing is sent until they ask
                    // the agent.
                    safeThis->composerEditor.setText (prompt, juce::dontSendNotification);
                    safeThis->composerEditor.grabKeyboardFocus();
                };
            case AgentTurnAction::applyActions:
            case AgentTurnAction::confirmApply:
            {
                const bool hasPrompt = prompt.isNotEmpty();
                const auto storedThread = plan.storedThreadId, storedMessage = plan.storedMessageId;
                // Shared through a pointer because std::function copies its target: every copy of
                // this handler sees the same flag, so the first press counts for all of them.
                auto applied = std::make_shared<bool> (false);
                return [safeThis, safeCard, turn, actions, hasPrompt, undo, generate, storedThread, storedMessage, applied]
                {
                    // A reply's actions apply once, whatever the mode: the card turns to its applied
                    // state at once, so no second press (however quick) applies them again.
                    if (safeThis == nullptr || std::exchange (*applied, true))
                        return;

                    turn.recordOutcome ("kept", 1);
                    AgentApplyOutcome outcome;
                    safeThis->listeners.call ([&] (Listener& l)
                                              {
                                                  auto heard = l.agentActionsRequested (actions, agentDawActionsUndoName);

                                                  if (outcome.appliedCount == 0 && outcome.skippedCount == 0)
                                                      outcome = std::move (heard);
                                              });

                    // Checked again because the listeners ran other code in between, which may
                    // have closed the panel.
                    if (safeThis == nullptr)
                        return;

                    // The card counts what applied and names each refusal, as an auto-applied one does.
                    const auto lines = describeClickAppliedActions (outcome);

                    // A card that has gone is skipped, but the stored message below is still
                    // marked.
                    if (safeCard != nullptr)
                    {
                        safeCard->appendBodyLines (lines);
                        showActionsApplied (*safeCard, outcome.appliedCount, hasPrompt, undo, generate);
                    }

                    auto& chat = safeThis->appState.getProjectState().getAgentChat();
                    // Records the count and the refusal lines with the message, so a card restored
                    // later comes back in its applied state and does not offer the batch again.
                    chat.setAgentMessageActionsApplied (storedThread, storedMessage, lines, outcome.appliedCount);
                    safeThis->threadsFile.markChangedAndSave();
                };
            }
            case AgentTurnAction::undo:
                return undo;
            case AgentTurnAction::keepTempo:
                // Sends the tempo named on the button, together with the reply's genre, in one
                // change.
                return [safeThis, turn, offeredBpm, genre]
                {
                    if (safeThis == nullptr)
                        return;

                    turn.recordOutcome ("kept", 1);
                    safeThis->listeners.call ([offeredBpm, &genre] (Listener& l) { l.tempoGenreChangeRequested (offeredBpm, genre); });
                };
            case AgentTurnAction::replaceStem:
                return stemAction (true);
            case AgentTurnAction::newStemTrack:
                return stemAction (false);
            case AgentTurnAction::signIn:
                return [safeThis, providerForSignIn, signInMethod]
                {
                    if (safeThis != nullptr)
                        safeThis->agentSettings->requestProviderLogin (providerForSignIn, signInMethod);
                };
            case AgentTurnAction::openSettings:
                return [safeThis]
                {
                    if (safeThis != nullptr)
                        safeThis->openAgentSettings (true);
                };
            // An empty slot gets an empty handler.
            case AgentTurnAction::none:
                break;
        }

        return {};
    };

    card.onPrimaryAction = actionFor (buttons[0].action);
    card.onSecondaryAction = actionFor (buttons[1].action);
    card.onTertiaryAction = actionFor (buttons[2].action);
}

PromptPanel::ChatMessageCard& PromptPanel::addRestoredAgentCard (const Project::AgentChatMessage& message)
{
    const auto isGenerate = [] (const AgentActionCard& c) { return c.actionType == "generate" || c.actionType == "regenerate"; };
    const auto& cards = message.actionCards;

    auto prompt = stripMemoryTags (message.suggestedPrompt);
    juce::String negative, genre, tempoLabel;
    int generateBpm = 0, bars = 0, tempo = 0;

    // For the prompt, negative prompt, genre, generate tempo and bars the first card with a usable
    // value wins. The separate tempo offer takes the last one: "set_bpm" cards of 90 and then 120
    // offer 120.
    for (const auto& c : cards)
    {
        if (prompt.isEmpty() && isGenerate (c))
            prompt = stripMemoryTags (c.prompt);

        if (negative.isEmpty() && isGenerate (c))
            negative = c.negativePrompt;

        if (genre.isEmpty() && (isGenerate (c) || c.actionType == "set_bpm"))
            genre = c.genre;

        if (generateBpm == 0 && isGenerate (c) && isReplyTempoValid (c.bpm))
            generateBpm = c.bpm;

        if (bars == 0 && isGenerate (c) && isReplyBarsValid (c.bars))
            bars = c.bars;

        if (c.actionType == "set_bpm" && isReplyTempoValid (c.bpm))
        {
            tempo = c.bpm;
            tempoLabel = c.label.isNotEmpty() ? c.label : "Set " + juce::String (c.bpm) + " BPM";
        }
    }

    // With no tempo card of its own, the tempo stored with the generate card is offered instead.
    if (tempo == 0 && generateBpm > 0)
    {
        tempo = generateBpm;
        tempoLabel = "Set " + juce::String (tempo) + " BPM";
    }

    // What the generate, tempo and apply actions of the card read, as a live reply would carry it.
    AgentReply stored;
    stored.providerId = message.providerId;
    stored.dawActions = message.dawActions;
    stored.suggestedNegativePrompt = negative;
    stored.suggestedGenre = genre;
    // With no generate tempo and a stored tempo card of 96, pressing generate sets 96; with a
    // generate tempo of 120 it sets 120.
    stored.suggestedBpm = generateBpm > 0 ? generateBpm : tempo; // a stored tempo card sets the song's tempo too
    stored.suggestedBars = bars;

    AgentTurnPlan plan;
    plan.prompt = prompt;
    // Follows the mode chosen now, not the one in force when the reply came, so an old card asks
    // for confirmation once ask mode is on.
    plan.promptLabel = agencyMode == 1 ? "Confirm & Generate" : "Generate This";
    plan.offeredBpm = tempo;
    plan.storedThreadId = activeThreadId;
    plan.storedMessageId = message.id;

    using A = AgentTurnAction;
    const int n = (int) message.dawActions.size();
    const bool hasPrompt = prompt.isNotEmpty();
    const AgentTurnButton generate = hasPrompt ? AgentTurnButton { plan.promptLabel, A::generate } : AgentTurnButton {};
    std::array<AgentTurnButton, 3> buttons;

    // Without actions, the slots hold generate, edit and tempo. With actions, the batch comes
    // first, and its applied state is looked at before the mode, so a batch already applied is not
    // offered again in any mode.
    if (n == 0)
        buttons = { generate, hasPrompt ? AgentTurnButton { "Edit Prompt", A::editPrompt } : AgentTurnButton {},
                    tempo >= 40 ? AgentTurnButton { tempoLabel, A::keepTempo } : AgentTurnButton {} };
    else if (message.actionsApplied)
        // as it was left: applied (what applied of it, when known), with its Undo
        buttons = appliedAgentTurnButtons (message.actionsAppliedCount >= 0 ? message.actionsAppliedCount : n, hasPrompt);
    else if (agencyMode == 1)
        buttons = { AgentTurnButton { "Confirm & Apply (" + juce::String (n) + ")", A::confirmApply }, generate, {} };
    else
        buttons = { AgentTurnButton { "Apply " + juce::String (n) + (n == 1 ? " DAW Action" : " DAW Actions"), A::applyActions },
                    AgentTurnButton { "Undo", A::undo }, generate };

    const auto header = message.title.isNotEmpty() ? message.title : juce::String ("Orvane Agent");
    // Added without a request id, as no reply is awaited for it.
    auto& card = addLiveAgentCard (header, message.body, {});
    card.updateContent (header, message.body, prompt, buttons[0].label, buttons[1].label, buttons[2].label);

    if (! message.toolActivities.empty())
        card.setToolActivities (message.toolActivities);

    card.refreshSectionChips();

    // A total of 0 means no usage was stored, so no usage line is shown.
    if (message.totalTokens > 0)
    {
        LlmUsage usage;
        usage.inputTokens = message.inputTokens;
        usage.outputTokens = message.outputTokens;
        usage.totalTokens = message.totalTokens;
        usage.estimated = message.tokensEstimated;
        card.setUsageLine (usage);
    }

    plan.turn.panel = this;
    plan.turn.card = &card;
    plan.turn.providerId = message.providerId;
    // Outcomes from a restored card fall back on the project's present genre if the stored cards
    // name none.
    plan.turn.genreId = genre.isNotEmpty() ? genre : appState.getGenre();
    wireAgentTurnCard (card, stored, plan, buttons);

    // The first button of an applied batch only shows its state, as it does in showActionsApplied.
    // This comes after the labels and handlers are set.
    if (n > 0 && message.actionsApplied)
        if (auto* first = card.getActionButtons()[0])
            first->setEnabled (false);

    return card;
}
