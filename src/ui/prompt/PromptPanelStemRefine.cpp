/*
 * Turns a stem refine context into one agent turn. Gaps in the context are filled first from the
 * composer, the project state and the last prompt, and the completed copy then feeds the user
 * card, the request text and the request fields. The copy is also stored under the request id
 * before the turn starts. From there the path splits: offline, a locally drafted reply is run as
 * the turn; connected, the id is adopted, a waiting card is shown and the listeners get the
 * request.
 */
#include "ui/prompt/PromptPanel.h"

#include "backend/AgentReply.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/StemRefineRequest.h"
#include "util/ThreadChecks.h"

// A stem refine turn: the agent is asked for one stem's prompt and conditioning, which its reply
// carries as STEM_PROMPT and STEM_MODE lines. Offline, the panel drafts that reply itself.

namespace
{
// Falls back from the stem's name to its role and then to a fixed title, so the result is never
// empty. A blank name with the role "bass" gives "Neural bass".
juce::String stemTitleOf (const PromptPanel::StemRefineContext& c)
{
    if (const auto name = c.stemName.trim(); name.isNotEmpty())
        return name;

    if (const auto role = c.role.trim(); role.isNotEmpty())
        return "Neural " + role;

    return "Neural Stem";
}

juce::String barsText (const PromptPanel::StemRefineContext& c)
{
    // Both ends are inclusive, hence the minus one: start 5 with 8 bars reads "(Bars 5-12)".
    return "(Bars " + juce::String (c.startBar) + "-" + juce::String (c.startBar + c.barCount - 1) + ")";
}
} // namespace

void PromptPanel::requestStemRefine (const StemRefineContext& context)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (sidebarCollapsed)
        setSidebarCollapsed (false);

    if (workspaceMode != 0)
        setWorkspaceMode (0);

    auto c = context;

    // The composer's text stands in only when the caller gave no direction, and only then is it
    // cleared. Text typed beside an explicit direction stays where it is.
    if (c.direction.trim().isEmpty())
    {
        c.direction = composerEditor.getText().trim();

        if (c.direction.isNotEmpty())
            composerEditor.clear();
    }

    if (c.bpm < 1)
        c.bpm = appState.getBpm();
    if (c.key.trim().isEmpty())
        c.key = appState.getKey();
    if (c.genre.trim().isEmpty())
        c.genre = appState.getGenre();
    if (c.songPrompt.trim().isEmpty() && historyMenu.getLastPrompt().isNotEmpty())
        c.songPrompt = historyMenu.getLastPrompt();

    // The mode ends up on the STEM_MODE line of an offline draft, so an empty result is replaced
    // below and never written there.
    c.conditioningMode = normalizeStemConditioningMode (c.conditioningMode);

    if (c.conditioningMode.isEmpty())
        c.conditioningMode = "prompt_only";

    // The start and count are made positive before barsText and the duration use them; a count of
    // 0 would otherwise read as "(Bars 1-0)".
    c.startBar = juce::jmax (1, c.startBar);

    if (c.barCount < 1)
        c.barCount = 16;

    if (agentTurn.canCancel())
        cancelAgentTurn();

    const auto title = stemTitleOf (c);
    const auto direction = c.direction.trim().isNotEmpty() ? c.direction.trim()
                                                           : juce::String ("Brainstorm a musical stem fitting this arrangement");
    addUserMessageCard ("Refine " + title + " " + barsText (c) + ": " + direction, true);

    auto& project = appState.getProjectState();

    // The thread id has to be settled here, because the next step stores the provider and mode
    // under it.
    if (activeThreadId.isEmpty())
        activeThreadId = project.getAgentChat().getActiveAgentThreadId();

    project.getAgentChat().setAgentThreadProviderAndMode (activeThreadId, getSelectedProviderId(), (AgentApprovalMode) agencyMode);
    threadsFile.markChangedAndSave();

    // The general request is built first, then its musical fields are overwritten with the stem's
    // own values.
    auto request = makeAgentTurnRequest (buildStemRefineRequestText (c));
    request.mode = "refine";
    request.activePrompt = c.songPrompt.trim().isNotEmpty() ? c.songPrompt.trim() : historyMenu.getLastPrompt();
    request.bpm = c.bpm >= 1 ? c.bpm : appState.getBpm();
    request.key = c.key.trim().isNotEmpty() ? c.key.trim() : appState.getKey();
    request.genre = c.genre.trim().isNotEmpty() ? c.genre.trim() : appState.getGenre();
    request.bars = c.barCount;
    // Counts four beats to a bar: 16 bars at 120 BPM give 16 * 4 * 60 / 120 = 32 seconds. A tempo
    // below 1 gives 0 instead of a division by zero.
    request.durationSeconds = request.bpm >= 1 ? c.barCount * 4.0 * 60.0 / request.bpm : 0.0;
    request.explicitDuration = true;

    // Stored ahead of both branches, so the context is already on record under this id whichever
    // way the reply comes.
    stemRefines.start (request.requestId, c);

    if (! backendConnected)
    {
        runAgentTurnAsync (draftOfflineStemReply (request, c));
        return;
    }

    agentTurn.adopt (request.requestId);
    updateAgentSendButton();

    auto label = getProviderDisplayName (request.providerId);

    if (label.isEmpty())
        label = "Orvane Agent";

    // The waiting card carries the request id and is in place before the listeners are called, so
    // it exists even if one of them answers at once.
    chatCards->add (new ChatMessageCard (1, label, "Brainstorming " + title + " with " + label + "...", {}, {}, {},
                                      request.requestId));
    resized();
    chatCards->layout (true, nullptr);

    listeners.call ([&request] (Listener& l) { l.agentChatRequested (request); });
}

AgentReply PromptPanel::draftOfflineStemReply (const AgentChatRequest& request, const StemRefineContext& c)
{
    const auto title = stemTitleOf (c);
    const auto role = c.role.trim().isNotEmpty() ? c.role.trim() : title;
    // The outer trim covers a missing half: key "A" without a scale gives "A", with no blank
    // behind it.
    const auto keyText = (c.key.trim() + " " + c.scale.trim()).trim();

    // Parts without a value are left out. Role "bass", key "A", scale "minor", 90 BPM and genre
    // "Soul" give "Expressive bass stem in A minor at 90 BPM, fitting Soul arrangement".
    auto prompt = "Expressive " + role + " stem";

    if (keyText.isNotEmpty())
        prompt << " in " << keyText;
    if (c.bpm > 0)
        prompt << " at " << c.bpm << " BPM";
    if (c.genre.trim().isNotEmpty())
        prompt << ", fitting " << c.genre.trim() << " arrangement";
    if (c.direction.trim().isNotEmpty())
        prompt << ", " << c.direction.trim();

    AgentReply reply;
    // The ids are copied from the request so that the draft belongs to the same turn and thread as
    // a backend reply would.
    reply.requestId = request.requestId;
    reply.threadId = request.threadId;
    reply.providerId = request.providerId;
    reply.providerName = "Orvane Local (Offline)";
    reply.agencyMode = request.agencyMode;
    reply.replyText = "Backend is currently offline. Prepared a targeted stem draft for " + title + " " + barsText (c)
                      + ".\nSTEM_PROMPT: " + prompt + "\nSTEM_MODE: " + c.conditioningMode;
    reply.suggestedPrompt = prompt;
    reply.suggestedAction = "generate";
    return reply;
}
