#include "main/generation/GenerationWorkflow.h"

#include "backend/GenerationProgress.h"
#include "backend/OSCBridge.h"
#include "main/common/BackendPaths.h"
#include "main/generation/TaskStatusPoll.h"
#include "util/Json.h"

#include <cmath>

// The backend's notices: acknowledgement, progress, completion, errors, the schema warning, and
// the task poll's replies, which feed the same notices.

namespace
{
constexpr int timeoutErrorCode = 201;
} // namespace

void GenerationWorkflow::generationAcknowledged (const juce::String& requestId, const juce::String& taskId)
{
    if (pendingRequestId.isNotEmpty() && requestId.isNotEmpty() && requestId != pendingRequestId)
        return;

    // A late acknowledgement of the request the user cancelled leaves it cancelled.
    if (generationState == GenerationState::cancelled && requestId.isNotEmpty() && requestId == cancelledRequestId)
        return;

    generationState = GenerationState::acknowledged;
    generationAckMs = now();

    if (taskId.isNotEmpty())
        pendingTaskId = taskId;

    host.repaintRequested();
}

void GenerationWorkflow::generationProgressReceived (float percent, const juce::String& step, const juce::String& message)
{
    if (step == "discovering_instruments")
    {
        // an instrument library scan, not the generation
        host.instrumentScanProgress (percent, message);

        if (host.instrumentScanShowsInStatus())
            setStatus (message.isNotEmpty() ? message : juce::String ("Scanning instrument library..."));

        post ([] (GenerationWorkflow& self) { self.host.repaintRequested(); });
        return;
    }

    // Progress of a request the user cancelled, still on its way: the cancel stands. Progress while
    // no generation runs belongs to none, and must not make the status say one is under way.
    if (generationState == GenerationState::cancelled || ! isGenerationRunning())
        return;

    progressPercent = percent;
    setStatus (message);

    GenerationProgressInfo info;
    info.stage = step.isNotEmpty() ? step : message;
    info.progress = percent;
    info.message = message;
    appState.sendProgressChanged (info);
    post ([] (GenerationWorkflow& self) { self.host.repaintRequested(); });
}

bool GenerationWorkflow::dropsResult (const GenerationResult& result)
{
    const auto& id = result.requestId;

    // The user cancelled this request: its result must not replace what they did since.
    if (id.isNotEmpty() ? id == cancelledRequestId && cancelledRequestId.isNotEmpty() : generationState == GenerationState::cancelled)
    {
        setStatus ("Cancelled generation finished - result discarded");
        return true;
    }

    // The same result a second time, by the other road (OSC and the task poll).
    if (id.isNotEmpty() && id == lastHandledRequestId)
        return true;

    if (id.isNotEmpty())
        lastHandledRequestId = id;

    return false;
}

void GenerationWorkflow::generationCompleted (const GenerationResult& result)
{
    if (dropsResult (result))
        return;

    if (bridge != nullptr)
        bridge->forgetGeneration (result.requestId);

    // A result that reports failure is an error, never a song.
    if (! result.success)
    {
        reportError (result.errorCode != 0 ? result.errorCode : timeoutErrorCode,
                     result.errorMessage.isNotEmpty() ? result.errorMessage : juce::String ("Generation failed"),
                     isGenerationRunning());
        return;
    }

    progressPercent = 1.0f;

    const bool mastered = result.audioPath.isNotEmpty();
    const auto& shown = mastered ? result.audioPath : result.midiPath;

    if (! namesExistingFile (shown))
        setStatus (mastered ? "Generation complete: backend mastered reference"
                            : "Generation complete: dry/unmastered MIDI preview/fallback (no live FX/mastering)");
    else if (mastered)
        setStatus ("Generated backend mastered reference: " + baseNameOf (shown));
    else
        setStatus ("Generated dry/unmastered MIDI preview/fallback: " + baseNameOf (shown) + " (no live FX/mastering)");

    generationState = GenerationState::completed;
    generationCompletedMs = now();

    post ([copy = result] (GenerationWorkflow& self) { self.resultApply.apply (copy); });
}

//==============================================================================
bool GenerationWorkflow::isGenerationRunning() const
{
    // A generation that failed a moment ago still holds AppState's flag until its posted end runs.
    return appState.isGenerating() && generationState != GenerationState::failed;
}

bool GenerationWorkflow::errorEndsGeneration() const
{
    // The bridge forgets its pending request before it passes on an error that ends it (a matching
    // "/error" or its own time-out), so while it still holds one the error is about something else.
    return isGenerationRunning() && (bridge == nullptr || bridge->getPendingRequestId().isEmpty());
}

void GenerationWorkflow::backendErrorReceived (int code, const juce::String& message)
{
    if (host.claimBackendError (code, message))
        return;

    if (host.isInstrumentScanRunning()
        && (code == 400 || code == 401 || (code == 102 && message.contains ("instrument"))))
    {
        setStatus ("Instrument scan failed: " + message);
        post ([message] (GenerationWorkflow& self)
              {
                  self.host.instrumentScanFailed (message);
                  self.host.repaintRequested();
              });
        return;
    }

    reportError (code, message, errorEndsGeneration());
}

void GenerationWorkflow::reportError (int code, const juce::String& message, bool endsGeneration)
{
    if (endsGeneration)
    {
        failPendingGeneration (code, message);
        return;
    }

    setStatus ("Error: " + message);
    // Nobody waits on it, so it gets no box of its own: a flood of them must not bury the window.
    post ([message] (GenerationWorkflow& self)
          {
              self.host.gatherBackendError (message);
              self.host.repaintRequested();
          });
}

void GenerationWorkflow::failPendingGeneration (int, const juce::String& message)
{
    setStatus ("Error: " + message);
    generationState = GenerationState::failed;
    pendingTaskId = {};

    post ([message] (GenerationWorkflow& self)
          {
              self.appState.sendGenerationFailed (message);
              self.facts.regeneration.clear();
              self.host.clearArrangementSectionHighlight();
              self.host.clearRegeneratingBars();
              self.appState.setGenerating (false);
              self.host.showWarningBox ("Generation Error", message);
              self.host.repaintRequested();
          });
}

void GenerationWorkflow::schemaVersionWarning (int, int, const juce::String& message)
{
    setStatus ("Warning: " + message);
    post ([message] (GenerationWorkflow& self)
          {
              self.host.showWarningBox ("Protocol Version Mismatch",
                                        message + "\n\nGeneration will proceed with best-effort compatibility.");
              self.host.repaintRequested();
          });
}

//==============================================================================
void GenerationWorkflow::applyTaskPollReply (const TaskPollReply& reply)
{
    taskPollInFlight = false;

    // A poll that was on its way when the generation ended some other way changes nothing.
    if (reply.taskId != pendingTaskId || ! isAwaitingResult (generationState))
        return;

    // The poll is the second road to a result; the link and its watchdogs still end the generation.
    if (reply.error != lastTaskPollError && reply.error.isNotEmpty())
        juce::Logger::writeToLog ("Task status poll of " + reply.taskId + " failed: " + reply.error);

    lastTaskPollError = reply.error;

    if (reply.error.isNotEmpty())
        return;

    const auto status = reply.response.getProperty ("result", {});

    if (status.getDynamicObject() == nullptr || ! (bool) status.getProperty ("found", false))
        return;

    if (const auto progress = status.getProperty ("progress", {}); progress.getDynamicObject() != nullptr)
    {
        const auto percent = (float) (double) progress.getProperty ("percent", 0.0);
        const auto step = progress.getProperty ("step", {}).toString();
        const auto message = progress.getProperty ("message", {}).toString();

        if ((message.isNotEmpty() || step.isNotEmpty()) && GenerationProgress::isFractionInRange (percent))
            generationProgressReceived (percent, step,
                                        message.isNotEmpty() ? message : step);
    }

    const auto state = status.getProperty ("status", {}).toString().toLowerCase();

    if (state != "completed" && state != "failed" && state != "cancelled")
        return;

    if (const auto payload = status.getProperty ("result", {}); payload.getDynamicObject() != nullptr)
    {
        GenerationResult result;
        parseGenerationResult (util::toJson (payload, true), result);
        pendingTaskId = {};
        missingResultCount = 0;

        if (result.success)
        {
            generationCompleted (result);
        }
        else if (! dropsResult (result))
        {
            if (bridge != nullptr)
                bridge->forgetGeneration (result.requestId);

            failPendingGeneration (result.errorCode != 0 ? result.errorCode : timeoutErrorCode,
                                   result.errorMessage.isNotEmpty() ? result.errorMessage : "Generation " + state);
        }

        return;
    }

    // The last of these answers goes straight to the error, so the wait text shows one time fewer.
    if (++missingResultCount < missingResultLimit)
    {
        setStatus ("Finalizing result...");
        return;
    }

    pendingTaskId = {};
    missingResultCount = 0;
    failPendingGeneration (timeoutErrorCode, "Backend reported completion but no result payload was returned");
}
