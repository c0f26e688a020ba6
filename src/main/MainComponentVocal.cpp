/*
 * Starts a vocal overdub request and applies its reply. The song state, a prompt and the newest
 * recorded clip are gathered into one request, and whether that request has a clip travels along
 * as a flag, so the reply is read for the same case it was sent for. The reply takes one more trip
 * through the message queue before its actions are applied.
 */
#include "main/MainComponent.h"

#include "agent/AgentProjectSnapshot.h"
#include "main/generation/VocalOverdubRequest.h"
#include "ui/arrangement/ArrangementView.h"

// Vocal overdub: the backend arranges around the newest recorded take, or carves a pocket for a
// vocal still to come, and its DAW actions land as one agent step.

juce::String MainComponent::findLatestRecordedAudioClip() const
{
    const auto& projectFile = appState.currentFile;
    // Stays empty when the project is unsaved, has a relative path or names a folder; the search
    // then gets no base folder.
    juce::File baseFolder;

    if (projectFile.isNotEmpty() && juce::File::isAbsolutePath (projectFile) && ! juce::File (projectFile).isDirectory())
        baseFolder = juce::File (projectFile).getParentDirectory();

    // Stays -1 when there is no workspace. The arrangement's selection wins when that view exists,
    // else the workspace's own is used.
    int selected = -1;

    if (workspace != nullptr)
    {
        auto* arrangement = workspace->getArrangementView();
        selected = arrangement != nullptr ? arrangement->getSelectedTrack() : workspace->getSelectedTrackIndex();
    }

    return ::findLatestRecordedAudioClip (appState.getProjectState(), selected, baseFolder);
}

void MainComponent::orchestrateVocalOverdub()
{
    if (promptPanel == nullptr)
        return;

    VocalOverdubInputs inputs;
    inputs.wavPath = findLatestRecordedAudioClip();
    inputs.genreId = currentGenreId;
    inputs.tempo = appState.getBpm();
    inputs.promptText = promptAtLastResult.isNotEmpty() ? promptAtLastResult : generation->getLastPrompt();
    inputs.totalBars = appState.getBars();
    inputs.dawState = buildAgentProjectSnapshot (appState);
    const auto request = buildVocalOverdubRequest (inputs);
    const bool withTake = request.wavPath.isNotEmpty();

    statusText = withTake ? "Orchestrating vocal overdub from recorded take..."
                          : "Orchestrating proactive vocal-ready pocket...";
    promptPanel->setStatus ("Vocal Overdub", withTake ? "Analyzing vocal take..." : "Carving vocal-ready pocket...");
    repaint();

    juce::Component::SafePointer<MainComponent> safeThis (this);
    promptPanel->requestVocalOverdub (request, [safeThis, withTake] (const JsonRpcResponse& reply)
    {
        // Checked here and again in the posted call, since the component can be deleted while the
        // message waits.
        if (safeThis == nullptr)
            return;

        // The client calls back on the message thread; post anyway, as its other users may not.
        juce::MessageManager::callAsync ([safeThis, withTake, reply]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->onVocalOverdubResult (reply, withTake);
                                         });
    });
}

void MainComponent::onVocalOverdubResult (const JsonRpcResponse& reply, bool withTake)
{
    const auto outcome = readVocalOverdubReply (reply, withTake);

    // A good reply without actions takes the else branch too, so its status text is shown.
    if (outcome.ok && ! outcome.actions.empty())
        applyAgentActionBatch (outcome.actions, "Vocal Overdub Orchestration");
    else
        statusText = outcome.statusText;

    if (promptPanel != nullptr)
        promptPanel->setStatus (outcome.panelTitle, outcome.panelText);

    repaint();
}
