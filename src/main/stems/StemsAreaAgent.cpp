/*
 * Connects the area to the workspace and the prompt panel by setting their callbacks in the
 * constructor. Dialog requests and stems accepted in the chat both end in
 * startNeuralStemGeneration, which admits one job at a time. askAgentAboutStem starts no job
 * itself: it packs the request with the song's data and passes it to the prompt panel.
 */
#include "main/stems/StemsArea.h"

#include "main/stems/StemRefineForwarding.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "state/AppState.h"
#include "ui/prompt/PromptPanel.h"
#include "util/ThreadChecks.h"

// The stem callbacks of the workspace and the prompt panel, and a stem the user hands to the agent
// from the neural stem dialog; the stem the agent's card then proposes comes back to the neural-stem
// road through the panel's stem callbacks.

StemsArea::StemsArea (AreaContext& areaContext) : context (areaContext) { wireStemRequests(); }

// Members go in reverse order of declaration, so stemJobsAlive clears its flag before stemThreads
// joins the workers. With the two swapped in the class, the join would wait for workers that had
// not been told to stop.
StemsArea::~StemsArea() = default;

// The workspace and the prompt panel have to exist before the area is built, as their callbacks
// are set here.
void StemsArea::wireStemRequests()
{
    // The callbacks stay in the panels and can be called after the area is gone; through the weak
    // reference they then do nothing.
    juce::WeakReference<StemsArea> weakThis (this);
    auto* workspace = context.panels.workspace;
    auto* promptPanel = context.panels.prompt;

    workspace->onNeuralStemRequested = [weakThis] (const VisualizationPanel::NeuralStemUiRequest& request)
    {
        if (auto* self = weakThis.get())
            self->startNeuralStemGeneration (request);
    };
    workspace->onStemRequestForClip = [weakThis] (int trackIndex, int audioTrackId, int clipIndex)
    {
        if (auto* self = weakThis.get())
            self->prepareStemRequestForClip (trackIndex, audioTrackId, clipIndex);
    };
    workspace->onNeuralStemAgentRequested = [weakThis] (const VisualizationPanel::NeuralStemUiRequest& request)
    {
        if (auto* self = weakThis.get())
            self->askAgentAboutStem (request);
    };

    promptPanel->isStemGenerationRunning = [weakThis]
    {
        auto* self = weakThis.get();
        return self != nullptr && self->neuralStemJobRunning;
    };
    promptPanel->onVocalOverdubRequested = [weakThis]
    {
        if (auto* self = weakThis.get())
            self->orchestrateVocalOverdub();
    };
    // A stem the agent refined comes back as a neural-stem request, in place or as a new stem.
    promptPanel->onRefineStemInPlace = [weakThis] (const PromptPanel::StemRefineContext& stem,
                                                   const juce::String& prompt, const juce::String& conditioning)
    {
        if (auto* self = weakThis.get())
            self->startNeuralStemGeneration (makeStemRefineUiRequest (stem, prompt, conditioning, true));
    };
    promptPanel->onNewStem = [weakThis] (const PromptPanel::StemRefineContext& stem, const juce::String& prompt,
                                         const juce::String& conditioning)
    {
        if (auto* self = weakThis.get())
            self->startNeuralStemGeneration (makeStemRefineUiRequest (stem, prompt, conditioning, false));
    };
}

void StemsArea::askAgentAboutStem (const VisualizationPanel::NeuralStemUiRequest& request)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    PromptPanel::StemRefineContext stem;
    // Passed through unchanged, so that an in-place refinement can still find its clip when the
    // stem returns from the agent.
    stem.trackIndex = request.targetTrackIndex;
    stem.clipIndex = request.targetClipIndex;
    stem.role = request.role.trim().isNotEmpty() ? request.role.trim() : juce::String ("lead");
    // Only the first letter is raised: "bass" gives "Neural Bass" and "vocal_texture" gives
    // "Neural Vocal_texture".
    stem.stemName = "Neural " + stem.role.substring (0, 1).toUpperCase() + stem.role.substring (1);
    stem.startBar = juce::jmax (1, request.startBar);
    // Has only a lower limit here; makeStemRefineUiRequest applies the upper one of 32 when the
    // stem comes back.
    stem.barCount = juce::jmax (1, request.bars);
    stem.conditioningMode = request.conditioningMode;
    stem.genre = context.appState.getGenre();
    stem.bpm = context.appState.getBpm();
    stem.key = context.appState.getKey();
    stem.songPrompt = context.appState.getPrompt();
    stem.direction = request.prompt.trim();

    juce::StringArray active;

    // Muted tracks are left out here, whereas buildStemRefineContext lists them too.
    for (const auto& node : context.appState.getProjectState().getMixerNode())
        if (node.hasType (Project::IDs::TRACK) && ! Project::Track (node).isMuted())
            active.add (Project::Track (node).getName());

    stem.activeTracks = active.joinIntoString (", ");

    context.panels.prompt->requestStemRefine (stem);
}
