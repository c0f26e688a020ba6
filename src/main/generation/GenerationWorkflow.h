#pragma once

/*  Prompt to song.

    What it is for: one generation at a time, from the request through the backend's acknowledgement,
    progress and result (or its task poll when OSC replies are lost) to the song applied to the
    project and the engine; with the connection guard and the genre lists. GenerationArea owns it
    and is its host; the engine sync it asks of the frame's ProjectEngineSync.

    What it must never do: apply a request's result twice, take a failed result for a song, apply a
    late result of a cancelled request, or end the running generation on an error that is not its own.

    Thread: the message thread; the backend's replies are posted to it, and posted steps are
    dropped once the workflow is gone.
*/

#include "state/AppState.h"
#include "backend/GenerationResult.h"
#include "main/common/GenerationState.h"
#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

class JsonRpcClient;
class OSCBridge;
class ProjectEngineSync;
struct GenreMix;
struct JsonRpcResponse;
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

/** What applying a result did, for the views that show it. */
struct AppliedGeneration
{
    juce::String shownFile;             // the mastered reference when it exists, else the MIDI file
    bool masteredReferenceLoaded = false;
    bool regeneration = false;
    juce::String repairedBarsLabel;     // "REPAIRED BARS 5-8 [Bass]: 3 notes updated" for a regeneration
    juce::String regenerationMessage;   // "Regenerated bars 5-8 [Bass] (3 notes updated) cleanly!"
    int repairedStartBar = 0;           // the regenerated bars, 0-based with an exclusive end
    int repairedEndBar = 0;
    juce::StringArray repairedTracks;
    bool offerRevert = false;           // the regeneration's card offers Revert
    juce::String headerMode;            // "Backend mastered reference", "Dry MIDI fallback", ...
    int tempo = 0;                      // the tempo the views show, 40..240
};

/** The regeneration in flight, as the regeneration flow leaves it for the apply step. */
struct RegenerationBookkeeping
{
    bool inFlight = false;
    bool isRepair = false;
    bool repairPending = false;
    bool repairCard = false;
    int pendingStartBar = 0;            // 0-based
    int pendingEndBar = 0;              // exclusive
    juce::StringArray pendingTracks;
    juce::StringArray pendingSections;

    void clear();
};

/**
    One generation from the prompt to a song in the project and the engine: the request, its
    acknowledgement, progress, result and errors, the task poll that still brings the result when
    OSC replies are lost, the connection guard and the genre lists.

    Each request's result is applied at most once, whichever way it comes; a result that reports
    failure is an error on every path; a late result of a cancelled request is dropped; and only an
    error that belongs to the running generation ends it.

    The owner forwards the bridge's notices and its timer tick, and tells it about a new bridge.
    Everything runs on the message thread; posted steps are dropped once the workflow is gone.
*/
class GenerationWorkflow
{
public:
    /** What the workflow needs of the window. Every operation has an empty default. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The status line reads the text now. */
        virtual void statusTextChanged (const juce::String& /*statusText*/) {}
        /** The header's generation trace or another painted state changed. */
        virtual void repaintRequested() {}
        virtual void showWarningBox (const juce::String& /*title*/, const juce::String& /*message*/) {}

        /** Runs before each request; the auto prompt is needed only when wantsAutoPrompt is set,
            and the genre is handed to the prompt panel first. */
        virtual GenerateInputs gatherGenerateInputs (bool /*wantsAutoPrompt*/) { return {}; }
        virtual void clearRepairedBars() {}
        virtual void clearArrangementSectionHighlight() {}
        /** A regeneration ended without a result: its overlay goes. */
        virtual void clearRegeneratingBars() {}
        virtual void armedOverridesChanged() {}

        /** Replaces the bridge by a new one and starts its connection; the owner then calls setBridge. */
        virtual void reconnectBackend() {}
        /** Why no server is to be expected until the user acts (what is missing, or the command
            to start it by hand); empty while one is starting or restarting. */
        virtual juce::String backendNotComing() { return {}; }
        /** The link came up (with a bridge), or went down. */
        virtual void backendLinkUp() {}
        virtual void backendLinkDown() {}
        virtual void genrePacksReceived (const juce::String& /*json*/) {}
        virtual void syncGenreToPromptPanel() {}
        virtual void setPromptPanelStatus (const juce::String& /*title*/, const juce::String& /*text*/) {}

        /** An error another waiting operation (comp render, expansion resolve) takes; true when taken. */
        virtual bool claimBackendError (int /*code*/, const juce::String& /*message*/) { return false; }
        virtual bool isInstrumentScanRunning() { return false; }
        virtual void instrumentScanProgress (float /*percent*/, const juce::String& /*message*/) {}
        /** False while a scan runs in the background that only the library shows. */
        virtual bool instrumentScanShowsInStatus() { return true; }
        virtual void instrumentScanFailed (const juce::String& /*message*/) {}

        /** The views follow a result now in the project and the engine: sections, audit, studio
            folder, tempo, header, stem roles, mixer, reference state, take lanes, overlay. */
        virtual void generationResultApplied (const GenerationResult&, const AppliedGeneration&) {}
        virtual bool isProgressOverlayInBackground() { return false; }
        virtual bool isProgressOverlayShowingFinished() { return false; }
        virtual void showGenerationSummaryFor (const GenerationResult&) {}
        /** While held, project changes must not rebuild the engine's MIDI: a result replaces it. */
        virtual void midiRefreshHoldChanged (bool /*held*/) {}
    };

    GenerationWorkflow (AppState& appState, hxv::AudioEngine& engine, ProjectEngineSync& engineSync, Host& host);
    ~GenerationWorkflow();

    //==============================================================================
    void setBridge (OSCBridge* newBridge) noexcept { bridge = newBridge; }
    OSCBridge* getBridge() const noexcept { return bridge; }
    /** The prompt panel's JSON-RPC client, for the genre packs and genre mixes; may be null. */
    void setJsonRpcClient (JsonRpcClient* client) noexcept { rpcClient = client; }
    /** Where "get_status" goes; the backend's port 8765 by default. */
    void setTaskPollEndpoint (const juce::String& endpoint) { taskPollEndpoint = endpoint; }
    /** Replaces the backend output folder search; tests pass a temporary folder. */
    void setOutputFolder (const juce::File& folder) { outputFolderOverride = folder; }
    /** Where the backend writes a request's files: the override, else the backend output folder. */
    juce::File getOutputFolder() const { return outputFolder(); }
    /** Replaces the wall clock in milliseconds. */
    void setClock (std::function<juce::int64()> newClock);
    /** The AppState listener that heard a link change from the bridge itself and so is not told again. */
    void setConnectionNoticeSender (AppState::Listener* listener) noexcept { connectionNoticeSender = listener; }
    /** The genre a result's tracks get their instruments by: the song's, else the project's, else
        the selector's. */
    juce::String currentGenre() const;

    //==============================================================================
    // Commands
    void generateRequested (const juce::String& prompt);
    void cancelRequested();
    /** The progress overlay went to the background; with always set (a sponsor link) the status
        changes even when no generation runs. */
    void backgroundRequested (bool always = false);
    /** True when the link is up; otherwise starts a reconnect (at most once a second), shows the
        action as waiting and returns false. */
    bool ensureBackendConnected (const juce::String& actionName);
    void requestGenres();
    void onGenreMixChanged (const GenreMix& mix, bool active);
    /** The owner's 33 ms tick: starts the task poll when it is due. */
    void timerTick();

    void setGenreId (const juce::String& id) { genreId = id; }
    /** What an opened file said its prompt and genre were; empty texts clear them. */
    void setLastPromptAndGenre (const juce::String& prompt, const juce::String& concreteGenre)
    {
        lastPrompt = prompt;
        lastConcreteGenreId = concreteGenre;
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
    // Notices forwarded from the bridge listener
    void generationAcknowledged (const juce::String& requestId, const juce::String& taskId);
    void generationProgressReceived (float percent, const juce::String& step, const juce::String& message);
    void generationCompleted (const GenerationResult& result);
    void backendErrorReceived (int code, const juce::String& message);
    void schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message);
    void backendConnectionChanged (bool connected);

    /** Turns one result into project content, engine state and view updates. */
    void applyGenerationResult (const GenerationResult& result);
    void applyTaskPollReply (const TaskPollReply& reply);

    //==============================================================================
    const juce::String& getStatusText() const noexcept { return statusText; }
    GenerationState getGenerationState() const noexcept { return generationState; }
    const juce::String& getPendingRequestId() const noexcept { return pendingRequestId; }
    const juce::String& getPendingTaskId() const noexcept { return pendingTaskId; }
    const juce::String& getGenreId() const noexcept { return genreId; }
    const juce::String& getLastPrompt() const noexcept { return lastPrompt; }
    const juce::String& getLastConcreteGenreId() const noexcept { return lastConcreteGenreId; }
    const juce::var& getNextGenerateOverrides() const noexcept { return nextGenerateOverrides; }
    const juce::var& getNextRegenerateOverrides() const noexcept { return nextRegenerateOverrides; }
    float getProgressPercent() const noexcept { return progressPercent; }
    bool isBackendConnected() const noexcept { return backendConnected; }
    bool isTaskPollInFlight() const noexcept { return taskPollInFlight; }
    /** Set while a result replaces the project's MIDI, so project changes do not rebuild it meanwhile. */
    bool isMidiRefreshHeld() const noexcept { return midiRefreshHeld; }
    RegenerationBookkeeping& getRegeneration() noexcept { return regeneration; }
    /** "Gen: Ack received (3f9a0c1d) @ 5 Mar 2026 3:07:09pm" */
    juce::String getGenerationTrace() const;

    static constexpr int taskPollIntervalMs = 750;
    static constexpr int taskPollTimeoutMs = 2000;
    static constexpr int missingResultLimit = 5;

private:
    void setStatus (const juce::String& text);
    void post (std::function<void (GenerationWorkflow&)> step);
    juce::int64 now() const;
    juce::File outputFolder() const;
    bool isGenerationRunning() const;
    bool errorEndsGeneration() const;
    /** "Error: " and the message; ends the generation, or shows the "Backend Error" box. */
    void reportError (int code, const juce::String& message, bool endsGeneration);
    /** Ends the running generation with an error: state 5 at once, the rest posted. */
    void failPendingGeneration (int code, const juce::String& message);
    bool dropsResult (const GenerationResult& result);
    void startTaskPoll();
    void onGenrePacksReply (const JsonRpcResponse& response);
    void onGenreMixPreviewReply (const JsonRpcResponse& response, const juce::String& label);

    // the steps of applying a result
    void reportRegeneration (const GenerationResult& result, AppliedGeneration& applied);
    void loadResultMidi (const GenerationResult& result);
    void loadMasteredReference (const GenerationResult& result, bool regeneration, AppliedGeneration& applied);

    AppState& appState;
    hxv::AudioEngine& engine;
    ProjectEngineSync& engineSync;
    Host& host;
    OSCBridge* bridge = nullptr;
    JsonRpcClient* rpcClient = nullptr;
    juce::String taskPollEndpoint { "http://127.0.0.1:8765" };
    juce::File outputFolderOverride;
    std::function<juce::int64()> clock;
    AppState::Listener* connectionNoticeSender = nullptr;

    juce::String statusText { "Ready" };
    juce::String genreId { "auto" };
    juce::String lastPrompt, lastConcreteGenreId;
    juce::String requestedPrompt; // of the newest song request, until its song lands
    GenerationState generationState = GenerationState::none;
    juce::String pendingRequestId, pendingTaskId;
    juce::String cancelledRequestId;    // the request the user cancelled; its late result is dropped
    juce::String lastHandledRequestId;  // the request whose result was taken last; a second copy is dropped
    juce::int64 generationStartMs = 0, generationAckMs = 0, generationCompletedMs = 0;
    float progressPercent = 0.0f;
    juce::var nextGenerateOverrides, nextRegenerateOverrides;
    RegenerationBookkeeping regeneration;
    bool midiRefreshHeld = false;
    juce::String lastMidiFile;
    bool backendConnected = false;
    bool inConnectionChange = false;
    juce::int64 lastReconnectAttemptMs = 0;

    bool taskPollInFlight = false;
    juce::int64 lastTaskPollMs = 0;
    int missingResultCount = 0;
    juce::String lastTaskPollError; // logged once while it repeats
    util::TaskThreads pollThreads; // last: a poll in flight is joined, bounded by its connection time-out

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenerationWorkflow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationWorkflow)
};
