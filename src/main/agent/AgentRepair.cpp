/*
 * Carries a repair or critique from the prompt panel to the backend and turns the reply into
 * project edits, status text and overlays. The targeted repair and the critique copy the payload,
 * fill its gaps from the window's current state and send it over JSON-RPC; the reply is posted
 * back to a handler that holds what was asked. An accepted repair plan is applied first and then
 * handed to the regeneration area, while the other endings clear the overlays and show a status.
 * The verifier repair takes another route: it builds an agent chat request from the report and
 * sends it as a turn.
 */
#include "main/agent/AgentArea.h"

#include "backend/RequestId.h"
#include "main/common/SongFacts.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/transport/TransportComponent.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// Targeted section repair, critique feedback and the verifier's one-click repair, answered for the
// prompt panel. The JSON-RPC replies come back on the message thread and are dropped once the
// window is gone.

namespace
{
const juce::Colour workingColour { 0xff007acc };
const juce::Colour partialColour { 0xffffc107 };
const juce::Colour failureColour { 0xfff44336 };
const juce::Colour successColour { 0xff4caf50 };
constexpr int barsWithoutArrangement = 8;
constexpr int minimumRepairBars = 4;

/** A reply whose result says "ok": false stored or planned nothing, whether or not it names a reason. */
bool isRefusal (const JsonRpcResponse& response)
{
    // The flag has to be present and false: {"ok": false} is a refusal, while a result without
    // "ok", or one that is no object, is not. A call that failed outright is not a refusal either,
    // so callers test response.ok as well.
    return response.ok && response.result.getDynamicObject() != nullptr && response.result.hasProperty ("ok")
           && ! (bool) response.result["ok"];
}

/** The reason a reply failed, from its error or its refusal; empty when it names none. */
juce::String failureTextOf (const JsonRpcResponse& response)
{
    // The call's own error wins over the message in the result, and a blank error counts as none.
    // Callers put their own wording in place of an empty return.
    if (const auto error = response.errorMessage.trim(); error.isNotEmpty())
        return error;

    return isRefusal (response) ? response.result["message"].toString().trim() : juce::String();
}

juce::String projectNameOf (const juce::String& projectFile)
{
    // a name that came from a Windows peer still splits at its backslashes
    const auto name = projectFile.fromLastOccurrenceOf ("\\", false, false);
    // An absolute path that still has its folders goes through juce::File; a bare name just loses
    // its last extension. So "C:\songs\beat.v2.proj" is cut to "beat.v2.proj" and gives "beat.v2".
    // An empty path gives an empty name.
    return juce::File::isAbsolutePath (name) ? juce::File (name).getFileNameWithoutExtension()
                                             : name.upToLastOccurrenceOf (".", false, false);
}
} // namespace

// Wider than the frame's own connected test, which dispatchVerifierRepair uses: a bridge that is
// connected or generating is enough here. Without a bridge the answer is false, whatever the frame
// says.
bool AgentArea::isRepairBackendConnected() const
{
    auto* bridge = context.backend.getBridge();
    return bridge != nullptr
           && (frame.isBackendConnected() || bridge->getConnectionState() == OSCBridge::Connected
               || bridge->getConnectionState() == OSCBridge::Generating);
}

JsonRpcClient& AgentArea::repairRpcClient()
{
    // Without an override this dereferences the prompt panel, so callers check panels.prompt
    // first.
    return repairRpcOverride != nullptr ? *repairRpcOverride : panels.prompt->getRpcClient();
}

void AgentArea::setRepairRpcEndpoint (const juce::String& endpoint)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Assigning destroys the previous override, so a reference from repairRpcClient() must not be
    // held across this call. An empty endpoint goes back to the prompt panel's client.
    repairRpcOverride = endpoint.isNotEmpty() ? std::make_unique<JsonRpcClient> (endpoint) : nullptr;
}

void AgentArea::showRepairStatus (const juce::String& text, juce::Colour colour)
{
    frame.setStatusText (text);

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage (text, colour);
}

void AgentArea::clearRepairOverlays()
{
    // Takes back the bar marking that runTargetedSectionRepair sets. It is called on the endings
    // where no regeneration is requested.
    if (auto* workspace = panels.workspace)
    {
        workspace->clearArrangementSectionHighlight();

        if (auto* arrangement = workspace->getArrangementView())
            arrangement->clearRegeneratingBars();
    }
}

FeedbackDefaults AgentArea::feedbackDefaults() const
{
    FeedbackDefaults defaults;
    defaults.lastGenerationGenre = context.areas.generation->getSongFacts().lastGenerationGenre;
    defaults.currentGenreId = context.areas.generation->getCurrentGenreId();
    defaults.projectName = projectNameOf (appState.currentFile);
    defaults.activeThreadId = panels.prompt != nullptr ? panels.prompt->getActiveThreadId() : juce::String();
    return defaults;
}

//==============================================================================
void AgentArea::runTargetedSectionRepair (const ProducerFeedbackPayload& given)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt == nullptr)
        return;

    // Work on a copy: the defaults and, further down, the chosen range are written into it, and
    // the caller's payload stays as given.
    auto payload = given;
    fillFeedbackPayload (payload, feedbackDefaults());

    // The range counts bars from 0 and leaves hi out; the payload's pairs count from 1 and include
    // both ends, so 8..12 travels as {9, 12}. Highlighted bars come first, then the loop region,
    // then the song length.
    auto range = repairRangeFromBarPairs (payload.highlightedBarRanges);

    if (range.isEmpty())
    {
        auto* arrangement = panels.workspace != nullptr ? panels.workspace->getArrangementView() : nullptr;

        if (arrangement != nullptr && panels.workspace->hasArrangementLoopRegion())
        {
            const int a = panels.workspace->getArrangementLoopStartBar();
            const int b = panels.workspace->getArrangementLoopEndBar();
            // The loop ends may come in either order: 12 and 8 give 8..12. Equal ends still cover
            // one bar: 5 and 5 give 5..6, sent as {6, 6}.
            range.lo = juce::jlimit (0, maxRepairBar, juce::jmin (a, b));
            range.hi = juce::jmax (juce::jmin (juce::jmax (a, b), maxRepairBar), range.lo + 1);
        }
        else if (arrangement != nullptr)
        {
            // The whole song, but at least four bars: a song of two bars is repaired as 0..4.
            range = { 0, juce::jmax (arrangement->computeSongLengthBars(), minimumRepairBars) };
        }
        else if (panels.workspace != nullptr)
        {
            range = { 0, barsWithoutArrangement };
        }
        else
        {
            range = { 0, juce::jmax (appState.getBars(), minimumRepairBars) };
        }

        // the backend always hears of at least one range
        payload.highlightedBarRanges.push_back ({ range.lo + 1, range.hi });
    }

    const auto text = targetedRepairStatusText (range, payload.highlightedSections, payload.highlightedTracks);
    showRepairStatus (text, workingColour);
    panels.prompt->noteTargetedRegeneration ("Targeted Section Repair", text);

    // Marked before the call goes out. The reply handler either clears the marking or leaves it
    // standing for the regeneration it requests.
    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->setRegeneratingBars (range.lo, range.hi, payload.highlightedTracks, true);

    frame.repaintFrame();

    // Taken after the defaults and the range are filled in, so the handler works with the bars
    // that were sent even if the loop or the song has changed by then.
    PendingRepair pending { payload, range };
    repairRpcClient().repairHighlighted (payload, {}, appState.getMidiPath(), panels.prompt->getSelectedProviderId(),
                                         [weakThis = juce::WeakReference<AgentArea> (this), pending] (const JsonRpcResponse& r)
                                         {
                                             // a refused call answers at once, inside this one: the
                                             // post keeps the same order for every reply
                                             juce::MessageManager::callAsync ([weakThis, pending, r]
                                                                              {
                                                                                  if (auto* self = weakThis.get())
                                                                                      self->handleHighlightedRepairReply (pending, r);
                                                                              });
                                         });
}

void AgentArea::handleHighlightedRepairReply (const PendingRepair& pending, const JsonRpcResponse& response)
{
    const auto& payload = pending.payload;
    // Read when the reply arrives, since the link may have come up or dropped while the call was
    // out.
    const bool connected = isRepairBackendConnected();

    if (response.ok && response.result.getDynamicObject() != nullptr && ! isRefusal (response))
    {
        // The plan is read against the payload and range that were sent. Its actions are applied
        // even without a link, and before the regeneration request, so that request follows the
        // edited project.
        const auto plan = readRepairReply (response.result, payload, pending.range);

        if (! plan.actions.empty())
            applyAgentActionBatch (plan.actions, "Repair Highlighted Sections");

        if (connected && ! plan.range.isEmpty())
        {
            context.areas.regeneration->requestTargetedRegeneration (plan.range.lo, plan.range.hi, plan.tracks, plan.notes,
                                         payload.highlightedSections);
            return;
        }

        // Reached when the link is down or the plan names no bars. A plan of three actions without
        // a summary reports "applied 3 repair actions".
        clearRepairOverlays();
        const auto summary = plan.summary.isNotEmpty()
                                 ? plan.summary
                                 : "Saved critique & applied " + juce::String ((int) plan.actions.size())
                                       + " repair actions (connect backend to regenerate audio)";
        showRepairStatus (summary, partialColour);
        panels.prompt->setStatus ("Repair", summary);
        frame.repaintFrame();
        return;
    }

    // A failed or refused repair call does not end the repair while the link is up: the bars first
    // asked for are regenerated with the user's own critique as notes. The reason for the failure
    // is not shown in that case.
    if (connected && ! pending.range.isEmpty())
    {
        context.areas.regeneration->requestTargetedRegeneration (pending.range.lo, pending.range.hi, payload.highlightedTracks,
                                     payload.opinionMarkdown, payload.highlightedSections);
        return;
    }

    clearRepairOverlays();
    auto error = failureTextOf (response);

    if (error.isEmpty())
        error = "Backend disconnected - connect backend to run targeted regeneration";

    const auto text = "Highlighted repair failed: " + error;
    showRepairStatus (text, failureColour);
    panels.prompt->noteTargetedRegeneration ("Repair Unavailable", text);
    frame.repaintFrame();
}

//==============================================================================
void AgentArea::recordManualEditFeedback (const ProducerFeedbackPayload& given)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt == nullptr)
        return;

    auto payload = given;
    fillFeedbackPayload (payload, feedbackDefaults());

    // Comes after the defaults, so it fills a signal type that is still blank: a negative label
    // becomes "undone", zero or a positive one "manual_edit".
    if (payload.signalType.trim().isEmpty())
        payload.signalType = payload.binaryLabel < 0 ? "undone" : "manual_edit";

    const auto label = payload.highlightedSections.isEmpty() ? juce::String ("song")
                                                              : payload.highlightedSections.joinIntoString (", ");
    // A bare like or dislike carries no words and no sections; its confirmation names the rating.
    const bool rating = payload.binaryLabel != 0 && payload.opinionMarkdown.trim().isEmpty()
                        && payload.highlightedSections.isEmpty() && payload.highlightedBarRanges.empty()
                        && payload.highlightedTracks.isEmpty();
    // Label 1 with nothing else gives "Liked preference saved"; label 1 with one highlighted track
    // is no bare rating and gives "Saved critique for song". The text is fixed before sending, and
    // the handler shows it once the backend has accepted.
    const auto savedText = ! rating                  ? "Saved critique for " + label
                           : payload.binaryLabel > 0 ? juce::String ("Liked preference saved")
                                                     : juce::String ("Disliked preference saved");

    repairRpcClient().recordFeedback (
        payload,
        [weakThis = juce::WeakReference<AgentArea> (this), savedText, rating] (const JsonRpcResponse& r)
        {
            juce::MessageManager::callAsync (
                [weakThis, savedText, rating, r]
                {
                    if (auto* self = weakThis.get())
                        self->handleCritiqueSaved (savedText, rating, r);
                });
        });
}

void AgentArea::handleCritiqueSaved (const juce::String& savedText, bool rating,
                                     const JsonRpcResponse& response)
{
    // Looser than the repair handler: a successful reply without a result object counts as saved,
    // because there is no plan to read from it.
    if (response.ok && ! isRefusal (response))
    {
        showRepairStatus (savedText, successColour);
        panels.prompt->setStatus (rating ? "Saved" : "Critique", savedText);
    }
    else
    {
        auto error = failureTextOf (response);

        if (error.isEmpty())
            error = "Backend unavailable for critique persistence";

        showRepairStatus ("Critique save failed: " + error, failureColour);
        panels.prompt->setStatus ("Critique Error", error);
    }

    frame.repaintFrame();
}

//==============================================================================
void AgentArea::dispatchVerifierRepair (const juce::String& reportJson)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt == nullptr)
        return;

    // Blank text, invalid JSON or a value that is no object leaves the report at its defaults. If
    // that yields an empty prompt, the general repair message further down is sent instead.
    DiagnosticsReport report;

    if (const auto text = reportJson.trim(); text.isNotEmpty())
        if (const auto parsed = util::parseJson (text); parsed.getDynamicObject() != nullptr)
            report = parseDiagnosticsReport (parsed);

    const auto prompt = report.makeRepairPrompt();

    if (! frame.isBackendConnected() || context.backend.getBridge() == nullptr)
    {
        frame.setStatusText ("Repair prompt prepared (connect backend to dispatch)");
        panels.prompt->setStatus ("Repair Ready", "Connect backend to run surgical repair");
        return;
    }

    const auto& params = appState.getGenerationParams();
    AgentChatRequest request;
    request.requestId = makeRequestId();
    request.threadId = panels.prompt->getActiveThreadId();
    // The same file-derived name that feedbackDefaults() gives as the project name, so both must
    // keep using projectNameOf().
    request.projectId = projectNameOf (appState.currentFile);
    request.providerId = panels.prompt->getSelectedProviderId();
    request.agencyMode = (AgentApprovalMode) panels.prompt->getAgencyMode();
    request.mode = "refine";
    request.message = prompt.isNotEmpty() ? prompt : juce::String ("Repair failing verifier gates in active arrangement");
    request.activePrompt = appState.getPrompt();
    // The genre named in the report wins over the one currently selected.
    request.genre = report.genreId.isNotEmpty() ? report.genreId : context.areas.generation->getCurrentGenreId();
    request.bpm = params.bpm;
    request.key = params.key;
    request.bars = appState.getBars();
    request.numTakes = appState.getNumTakes();
    request.vocalPocket = panels.prompt->getOptions().isVocalPocketEnabled();
    request.stream = true;
    request.sessionContext = panels.prompt->buildSessionContext();

    // Status is written before the send, so a status set during the send is not overwritten by
    // this one.
    frame.setStatusText ("Dispatching 1-click verifier repair...");
    panels.prompt->setStatus ("Repair", "Sending surgical repair turn...");
    requestAgentChat (request);
    frame.repaintFrame();
}
