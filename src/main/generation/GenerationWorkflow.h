#pragma once

/*  Prompt to song: the request cycle.

    What it is for: one generation at a time, from the request through the backend's acknowledgement,
    progress and result (or its task poll when OSC replies are lost) to the hand-over of the result
    to its apply steps (GenerationResultApply). It owns those, the connection guard
    (BackendConnectionGuard) and the genre lists (GenreLists); GenerationArea owns it and is the host
    of all four. The engine sync it asks of the frame's ProjectEngineSync.

    What it must never do: apply a request's result twice, take a failed result for a song, apply a
    late result of a cancelled request, or end the running generation on an error that is not its own.

    Thread: the message thread; the backend's replies are posted to it, and posted steps are
    dropped once the workflow is gone.
*/

#include "backend/GenerationResult.h"
#include "main/common/GenerationState.h"
#include "main/generation/BackendConnectionGuard.h"
#include "main/generation/GenerationResultApply.h"
#include "main/generation/GenreLists.h"
#include "state/AppState.h"
#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

class OSCBridge;
class ProjectEngineSync;
struct TaskPollReply;

namespace hxv
{
class AudioEngine;
}

/** What the prompt panel, genre selector and instrument browser hold when Generate is pressed. */
struct GenerateInputs
{
    bool promptPanelPresent = false;
    juce::String autoPrompt;            // the panel's composed sentence, sent for an empty prompt
    juce::var options;                  // the panel's generation options: an object, or void
    juce::String plannerProviderId;
    juce::String plannerProviderLabel;
    juce::String genreMixJson;          // empty unless the genre selector's mix is active
    juce::String selectedInstrumentPath;
};

/** One generation from the prompt to a song: the request, its acknowledgement, progress, result
    and errors, and the task poll that still brings the result when OSC replies are lost. The owner
    forwards the bridge's notices and its timer tick, and tells it about a new bridge. */
class GenerationWorkflow
{
public:
    /** What the workflow and its parts need of the window: each part's own host, and the request
        cycle's steps below. Every operation has an empty default. */
    class Host : public BackendConnectionGuard::Host,
                 public GenreLists::Host,
                 public GenerationResultApply::Host
    {
    public:
        /** The status line reads the text now. */
        virtual void statusTextChanged (const juce::String& /*statusText*/) {}
        virtual void showWarningBox (const juce::String& /*title*/, const juce::String& /*message*/) {}
        /** A backend error no request the user waits on is answered by: gathered into one notice. */
        virtual void gatherBackendError (const juce::String& /*message*/) {}

        /** Runs before each request; the auto prompt is needed only when wantsAutoPrompt is set,
            and the genre is handed to the prompt panel first. */
        virtual GenerateInputs gatherGenerateInputs (bool /*wantsAutoPrompt*/) { return {}; }
        virtual void clearRepairedBars() {}
        virtual void clearArrangementSectionHighlight() {}
        /** A regeneration ended without a result: its overlay goes. */
        virtual void clearRegeneratingBars() {}
        virtual void armedOverridesChanged() {}

        /** An error another waiting operation (comp render, expansion resolve) takes; true when taken. */
        virtual bool claimBackendError (int /*code*/, const juce::String& /*message*/) { return false; }
        virtual bool isInstrumentScanRunning() { return false; }
        virtual void instrumentScanProgress (float /*percent*/, const juce::String& /*message*/) {}
        /** False while a scan runs in the background that only the library shows. */
        virtual bool instrumentScanShowsInStatus() { return true; }
        virtual void instrumentScanFailed (const juce::String& /*message*/) {}
    };

    GenerationWorkflow (AppState& appState, hxv::AudioEngine& engine, ProjectEngineSync& engineSync, Host& host);
    ~GenerationWorkflow();

    //==============================================================================
    BackendConnectionGuard& getConnection() noexcept { return connection; }
    GenreLists& getGenreLists() noexcept { return genreLists; }
    GenerationResultApply& getResultApply() noexcept { return resultApply; }
    const BackendConnectionGuard& getConnection() const noexcept { return connection; }
    const GenerationResultApply& getResultApply() const noexcept { return resultApply; }

    void setBridge (OSCBridge* newBridge) noexcept;
    OSCBridge* getBridge() const noexcept { return bridge; }
    /** Where "get_status" goes; the backend's port 8765 by default. */
    void setTaskPollEndpoint (const juce::String& endpoint) { taskPollEndpoint = endpoint; }
    /** Replaces the backend output folder search; tests pass a temporary folder. */
    void setOutputFolder (const juce::File& folder) { outputFolderOverride = folder; }
    /** Where the backend writes a request's files: the override, else the backend output folder. */
    juce::File getOutputFolder() const;
    /** Replaces the wall clock in milliseconds. */
    void setClock (std::function<juce::int64()> newClock);

    //==============================================================================
    // Commands
    void generateRequested (const juce::String& prompt);
    void cancelRequested();
    /** The progress overlay went to the background; with always set (a sponsor link) the status
        changes even when no generation runs. */
    void backgroundRequested (bool always = false);
    /** The owner's 33 ms tick: starts the task poll when it is due. */
    void timerTick();

    void setGenreId (const juce::String& id) { facts.genreId = id; }
    /** What an opened file said its prompt and genre were; empty texts clear them. */
    void setLastPromptAndGenre (const juce::String& prompt, const juce::String& concreteGenre)
    {
        facts.lastPrompt = prompt;
        facts.lastConcreteGenreId = concreteGenre;
    }
    void setNextGenerateOverrides (const juce::var& overrides) { nextGenerateOverrides = overrides; }
    void setNextRegenerateOverrides (const juce::var& overrides) { nextRegenerateOverrides = overrides; }

    /** Records a request that was just sent, so its replies match: state 1, the poll reset. The
        regeneration flow calls it too. */
    void markRequestSent (const juce::String& requestId, bool newGeneration);
    /** Records a bar-range regeneration that is about to be sent: the request as markRequestSent
        does, progress back to 0, and the range, tracks and sections the apply step reports. */
    void markRegenerationSent (const juce::String& requestId, int startBar, int endBar,
                               const juce::StringArray& tracks, const juce::StringArray& sections,
                               bool repair, bool offerRevert);

    //==============================================================================
    // Notices forwarded from the bridge listener (the link change goes to getConnection())
    void generationAcknowledged (const juce::String& requestId, const juce::String& taskId);
    void generationProgressReceived (float percent, const juce::String& step, const juce::String& message);
    void generationCompleted (const GenerationResult& result);
    void backendErrorReceived (int code, const juce::String& message);
    void schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message);
    void applyTaskPollReply (const TaskPollReply& reply);

    //==============================================================================
    const juce::String& getStatusText() const noexcept { return statusText; }
    GenerationState getGenerationState() const noexcept { return generationState; }
    const juce::String& getPendingRequestId() const noexcept { return pendingRequestId; }
    const juce::String& getPendingTaskId() const noexcept { return pendingTaskId; }
    const juce::String& getGenreId() const noexcept { return facts.genreId; }
    const juce::String& getLastPrompt() const noexcept { return facts.lastPrompt; }
    const juce::String& getLastConcreteGenreId() const noexcept { return facts.lastConcreteGenreId; }
    const juce::var& getNextGenerateOverrides() const noexcept { return nextGenerateOverrides; }
    const juce::var& getNextRegenerateOverrides() const noexcept { return nextRegenerateOverrides; }
    float getProgressPercent() const noexcept { return progressPercent; }
    bool isTaskPollInFlight() const noexcept { return taskPollInFlight; }
    RegenerationBookkeeping& getRegeneration() noexcept { return facts.regeneration; }
    /** "Gen: Ack received (3f9a0c1d) @ 5 Mar 2026 3:07:09pm" */
    juce::String getGenerationTrace() const;

    static constexpr int taskPollIntervalMs = 750;
    static constexpr int taskPollTimeoutMs = 2000;
    static constexpr int missingResultLimit = 5;

private:
    void setStatus (const juce::String& text);
    void post (std::function<void (GenerationWorkflow&)> step);
    juce::int64 now() const;
    bool isGenerationRunning() const;
    bool errorEndsGeneration() const;
    /** "Error: " and the message; ends the generation, or shows the "Backend Error" box. */
    void reportError (int code, const juce::String& message, bool endsGeneration);
    /** Ends the running generation with an error: state 5 at once, the rest posted. */
    void failPendingGeneration (int code, const juce::String& message);
    bool dropsResult (const GenerationResult& result);
    void startTaskPoll();

    AppState& appState;
    Host& host;
    OSCBridge* bridge = nullptr;
    juce::String taskPollEndpoint { "http://127.0.0.1:8765" };
    juce::File outputFolderOverride;
    std::function<juce::int64()> clock;

    juce::String statusText { "Ready" };
    SongRequestFacts facts;
    GenerationState generationState = GenerationState::none;
    juce::String pendingRequestId, pendingTaskId;
    juce::String cancelledRequestId;    // the request the user cancelled; its late result is dropped
    juce::String lastHandledRequestId;  // the request whose result was taken last; a second copy is dropped
    juce::int64 generationStartMs = 0, generationAckMs = 0, generationCompletedMs = 0;
    float progressPercent = 0.0f;
    juce::var nextGenerateOverrides, nextRegenerateOverrides;

    bool taskPollInFlight = false;
    juce::int64 lastTaskPollMs = 0;
    int missingResultCount = 0;
    juce::String lastTaskPollError; // logged once while it repeats

    GenerationResultApply resultApply;
    GenreLists genreLists;
    BackendConnectionGuard connection;
    util::TaskThreads pollThreads; // last: a poll in flight is joined, bounded by its connection time-out

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenerationWorkflow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationWorkflow)
};
