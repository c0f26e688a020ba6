/*
 * Runs the request side of a generation: it builds the request, records it as pending, sends it
 * over the bridge, cancels it, and starts the task poll. generateRequested gathers inputs, merges
 * one-shot overrides and calls markRequestSent before anything is sent, because replies are
 * matched against the pending ids. From then on generationState and those ids are shared with the
 * notice handlers, which move the state on. An acknowledgement supplies the task id, and only then
 * can timerTick begin polling. Work that must wait for the current call to finish goes through
 * post.
 */
#include "main/generation/GenerationWorkflow.h"

#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "backend/RequestId.h"
#include "main/common/GenerationLog.h"
#include "main/generation/GenerationRequestRules.h"
#include "main/generation/TaskStatusPoll.h"
#include "util/Json.h"

// Generate and cancel, and the poll's start.

GenerationWorkflow::GenerationWorkflow (AppState& state, hxv::AudioEngine& audioEngine, ProjectEngineSync& sync,
                                        Host& owner)
    : appState (state),
      host (owner),
      resultApply (state, audioEngine, sync, facts, [this] (const juce::String& text) { setStatus (text); }, owner),
      genreLists ([this] { return connection.isBackendConnected(); },
                  [this] (const juce::String& text) { setStatus (text); }, owner),
      connection (state, [this] { return now(); }, [this] (const juce::String& text) { setStatus (text); },
                  [this] { genreLists.requestGenres(); }, owner)
{
    ensureLoopbackBypassesProxy();
}

GenerationWorkflow::~GenerationWorkflow() = default;

void GenerationWorkflow::setClock (std::function<juce::int64()> newClock)
{
    clock = std::move (newClock);
}

// Falls back to the system clock while no clock is set, so handing setClock an empty function
// restores real time.
juce::int64 GenerationWorkflow::now() const
{
    return clock ? clock() : juce::Time::currentTimeMillis();
}

// The bridge is not owned and may be null. The genre lists and the connection guard get the same
// pointer, so all three switch together.
void GenerationWorkflow::setBridge (OSCBridge* newBridge) noexcept
{
    bridge = newBridge;
    genreLists.setBridge (newBridge);
    connection.setBridge (newBridge);
}

juce::File GenerationWorkflow::getOutputFolder() const
{
    return outputFolderOverride != juce::File() ? outputFolderOverride : appState.getOutputFolder();
}

void GenerationWorkflow::setStatus (const juce::String& text)
{
    statusText = text;
    host.statusTextChanged (statusText);
}

// The step runs in a later message, even when posted from the message thread, so it sees whatever
// the caller changed after posting.
void GenerationWorkflow::post (std::function<void (GenerationWorkflow&)> step)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<GenerationWorkflow> (this), step = std::move (step)]
                                     {
                                         if (auto* self = weak.get())
                                             step (*self);
                                     });
}

juce::String GenerationWorkflow::getGenerationTrace() const
{
    return formatGenerationTrace (generationState, pendingRequestId, juce::Time (generationStartMs),
                                  juce::Time (generationAckMs), juce::Time (generationCompletedMs));
}

//==============================================================================
void GenerationWorkflow::markRequestSent (const juce::String& requestId, bool newGeneration)
{
    // Only these two flags are reset here; the pending bars, tracks and sections keep their
    // values.
    facts.regeneration.inFlight = false;
    facts.regeneration.isRepair = false;
    generationState = GenerationState::requested;
    pendingRequestId = requestId;
    // With no task id timerTick cannot poll, so the previous request's task is not asked about
    // while this one waits for its acknowledgement.
    pendingTaskId = {};
    taskPollInFlight = false;
    // Zero means not polled yet: the first tick after a task id arrives polls at once instead of
    // waiting out the interval.
    lastTaskPollMs = 0;
    generationStartMs = now();

    if (newGeneration)
    {
        missingResultCount = 0;
        cancelledRequestId = {};
    }
}

void GenerationWorkflow::generateRequested (const juce::String& promptText)
{
    if (appState.isGenerating())
        return;

    // Checked before any field changes, so a refused press keeps the last prompt and the armed
    // overrides for the next try.
    if (! connection.ensureBackendConnected ("Generate"))
        return;

    host.clearRepairedBars();

    auto prompt = promptText.trim();
    const auto inputs = host.gatherGenerateInputs (prompt.isEmpty());

    if (prompt.isEmpty() && inputs.promptPanelPresent)
        prompt = inputs.autoPrompt;

    GenerationRequest request;
    request.requestId = makeRequestId();
    request.prompt = prompt;
    request.genre = facts.genreId;

    // A tempo found in the prompt beats the project's. If this gives 128 and the project is at
    // 120, the request carries 128; if it gives 0, it carries 120.
    const int promptTempo = tempoFromPrompt (prompt);
    request.bpm = promptTempo > 0 ? promptTempo : appState.getBpm();
    request.bars = appState.getBars();
    request.numTakes = appState.getNumTakes();
    request.renderAudio = true;

    if (inputs.promptPanelPresent)
    {
        request.plannerProvider = inputs.plannerProviderId;
        request.plannerProviderLabel = inputs.plannerProviderLabel;
    }

    if (appState.getReferenceSource().isNotEmpty())
        request.referenceUrl = appState.getReferenceSource();

    // The project takes the prompt with the song; a cancelled or failed request leaves it the old one's.
    if (prompt.isNotEmpty())
        facts.lastPrompt = prompt;

    // Stored even when empty, unlike lastPrompt above, so an earlier request's text is not taken
    // for this song's.
    facts.requestedPrompt = prompt;

    // A blank genre or "auto" in any letter case keeps the last concrete genre.
    if (const auto trimmedGenre = facts.genreId.trim(); trimmedGenre.isNotEmpty() && ! trimmedGenre.equalsIgnoreCase ("auto"))
        facts.lastConcreteGenreId = trimmedGenre;

    const auto folder = getOutputFolder();
    folder.createDirectory();
    request.outputDir = folder.getFullPathName();
    appendGenerateLogLine (folder, request.requestId, prompt);

    markRequestSent (request.requestId, true);

    // Copied because the member is emptied below: overrides count for one request only.
    const auto overrides = nextGenerateOverrides;
    const auto merged = mergeGenerationOptions (inputs.promptPanelPresent ? inputs.options : juce::var(), overrides);
    applyGenerationOptions (request, merged, overrides);
    nextGenerateOverrides = juce::var();
    host.armedOverridesChanged();

    request.genreMix = inputs.genreMixJson;
    request.instruments = collectInstrumentPaths (appState.getProjectState().getMixerNode(),
                                                  inputs.selectedInstrumentPath);

    // The start is announced before the request leaves, so that no reply can be handled before
    // the panels show that a generation runs.
    appState.setGenerating (true);

    if (bridge != nullptr)
        bridge->sendGenerate (request);
}

void GenerationWorkflow::cancelRequested()
{
    if (bridge != nullptr)
        bridge->cancelGeneration ({});

    appState.sendGenerationCancelled();
    appState.setGenerating (false);

    // What a regeneration asks about from now on is the song in the project, not the request.
    facts.lastPrompt = appState.getPrompt();
    facts.regeneration.clear();
    host.clearArrangementSectionHighlight();
    host.clearRegeneratingBars();

    // The request id stays pending so that a late reply still matches; its result is dropped.
    cancelledRequestId = pendingRequestId;
    setStatus ("Generation cancelled");
    // In this state progress is ignored, and a result without a request id is dropped as well,
    // since there is no id to compare.
    generationState = GenerationState::cancelled;
    post ([] (GenerationWorkflow& self) { self.host.repaintRequested(); });
}

void GenerationWorkflow::backgroundRequested (bool always)
{
    if (always || appState.isGenerating())
        setStatus ("Generating in background... (click status pill to expand)");
    else
        host.repaintRequested();
}

//==============================================================================
//==============================================================================
void GenerationWorkflow::timerTick()
{
    // One poll at a time: a request may take up to 2000 ms, longer than the 750 ms interval. After
    // a poll started at 10000, the next can start from 10750, once the earlier one has been
    // answered.
    if (isAwaitingResult (generationState) && pendingTaskId.isNotEmpty() && ! taskPollInFlight
        && (lastTaskPollMs == 0 || now() - lastTaskPollMs >= taskPollIntervalMs))
        startTaskPoll();
}

void GenerationWorkflow::startTaskPoll()
{
    if (pendingTaskId.isEmpty() || hasEnded (generationState))
        return;

    // Both are set before the start, so the interval runs from the start of a poll, and a failed
    // start also waits a full interval.
    taskPollInFlight = true;
    lastTaskPollMs = now();

    // The reply carries its task id, which applyTaskPollReply compares with the pending one, so an
    // answer about an older task changes nothing but the in-flight flag.
    const bool started = startTaskStatusPoll (pollThreads, taskPollEndpoint, pendingTaskId, taskPollTimeoutMs,
                                              [weak = juce::WeakReference<GenerationWorkflow> (this)] (const TaskPollReply& reply)
                                              {
                                                  if (auto* self = weak.get())
                                                      self->applyTaskPollReply (reply);
                                              });

    // No thread: this poll is skipped and the next interval tries again.
    if (! started)
        taskPollInFlight = false;
}
