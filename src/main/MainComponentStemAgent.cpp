/*
 * Turns a request from the neural stem dialog into a context for the agent in the prompt panel.
 * The wiring connects the workspace's request callback to askAgentAboutStem and lets the panel ask
 * whether a stem job is running. Both the workspace and the panel must exist before the wiring is
 * called.
 */
#include "main/MainComponent.h"

#include "project/Identifiers.h"
#include "project/Track.h"
#include "ui/prompt/PromptPanel.h"

// A stem the user hands to the agent from the neural stem dialog; the stem the agent's card then
// proposes goes back to the neural-stem road through the panel's stem callbacks.

void MainComponent::wireStemRefineRequests()
{
    juce::Component::SafePointer<MainComponent> safeThis (this);
    workspace->onNeuralStemAgentRequested = [safeThis] (const VisualizationPanel::NeuralStemUiRequest& request)
    {
        if (safeThis != nullptr)
            safeThis->askAgentAboutStem (request);
    };

    // Answers false once the window is gone; otherwise the flag is read at the time of the call,
    // not when it is wired.
    promptPanel->isStemGenerationRunning = [safeThis] { return safeThis != nullptr && safeThis->neuralStemJobRunning; };
}

void MainComponent::askAgentAboutStem (const VisualizationPanel::NeuralStemUiRequest& request)
{
    PromptPanel::StemRefineContext context;
    context.trackIndex = request.targetTrackIndex;
    context.clipIndex = request.targetClipIndex;
    // A blank role becomes "lead", and the name is built from the result: "bass" gives "Neural
    // Bass".
    context.role = request.role.trim().isNotEmpty() ? request.role.trim() : juce::String ("lead");
    context.stemName = "Neural " + context.role.substring (0, 1).toUpperCase() + context.role.substring (1);
    // Bars count from 1 and a stem has at least one bar, so a start or length of 0 becomes 1.
    context.startBar = juce::jmax (1, request.startBar);
    context.barCount = juce::jmax (1, request.bars);
    context.conditioningMode = request.conditioningMode;
    context.genre = appState.getGenre();
    context.bpm = appState.getBpm();
    context.key = appState.getKey();
    context.songPrompt = appState.getPrompt();
    context.direction = request.prompt.trim();

    juce::StringArray active;

    // Muted tracks are left out, so the agent hears only of tracks that can sound. Mixer children
    // of other types are skipped.
    for (const auto& node : appState.getProjectState().getMixerNode())
        if (node.hasType (Project::IDs::TRACK) && ! Project::Track (node).isMuted())
            active.add (Project::Track (node).getName());

    context.activeTracks = active.joinIntoString (", ");

    promptPanel->requestStemRefine (context);
}
