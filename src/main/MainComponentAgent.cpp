#include "main/MainComponent.h"

#include "agent/AgentActionBatch.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/Track.h"

// The agent's DAW actions: applied as one undo step, and undone only as that step.

void MainComponent::agentChatRequested (const AgentChatRequest& request)
{
    if (! backendConnected || backend->getBridge() == nullptr)
        return;

    auto copy = request;
    const auto genre = generation->getGenreId();

    if (copy.genre.isEmpty())
        copy.genre = genre;

    if (copy.bpm <= 0)
        copy.bpm = appState.getBpm();

    if (auto& context = copy.sessionContext; context.attached)
    {
        if (context.genre.isEmpty())
            context.genre = genre;

        if (context.bpm <= 0)
            context.bpm = appState.getBpm();

        if (context.key.isEmpty())
            context.key = appState.getKey();

        // The agent names tracks by their place in the mixer, as its actions address them.
        if (context.tracks.isEmpty())
            for (const auto& node : appState.getProjectState().getMixerNode())
                if (node.hasType (Project::IDs::TRACK))
                    context.tracks.add (Project::Track (node).getName());
    }

    if (copy.requestId.isEmpty())
        copy.requestId = juce::Uuid().toString().removeCharacters ("-");

    backend->getBridge()->sendAgentChat (copy);
}

void MainComponent::agentActionsRequested (const std::vector<AgentAction>& actions, const juce::String& undoName)
{
    applyAgentActionBatch (actions, undoName);
}

void MainComponent::agentUndoRequested() { undoAgentActions(); }

void MainComponent::applyAgentActionBatch (const std::vector<AgentAction>& actions, const juce::String& undoName)
{
    const auto outcome = applyAgentActions (appState.getProjectState(), actions, undoName);

    if (actions.empty())
        return;

    if (outcome.error.isNotEmpty())
    {
        setStatusText ("DAW actions skipped: " + outcome.skippedText.replace ("\n", "; "));
        return;
    }

    // The engine and views follow the project; the tree already holds the new values.
    if (outcome.tempoChanged)
        applyTempo (outcome.tempo);

    if (outcome.genreChanged && outcome.genre.isNotEmpty())
        followGenre (outcome.genre);

    generation->syncTracksToEngine();

    if (workspace != nullptr)
        workspace->reloadFromProject();

    setStatusText ("Applied " + juce::String (outcome.appliedCount)
                   + (outcome.appliedCount == 1 ? " DAW action" : " DAW actions") + " (Ctrl+Z to undo)");
}

bool MainComponent::undoAgentActions()
{
    auto& project = appState.getProjectState();

    if (! undoLastAgentBatch (project.getUndoManager()))
    {
        setStatusText ("No agent action to undo");
        return false;
    }

    appState.syncFromGenerationData();
    applyTempo (juce::roundToInt (project.getBpm ((double) appState.getBpm())));

    if (appState.getGenre().isNotEmpty())
        followGenre (appState.getGenre());

    generation->syncTracksToEngine();

    if (workspace != nullptr)
        workspace->reloadFromProject();

    setStatusText ("Undid last Orvane Agent action");
    return true;
}

void MainComponent::followGenre (const juce::String& genre)
{
    currentGenreId = genre;
    generation->setGenreId (genre);

    if (genreSelector != nullptr)
        genreSelector->selectGenre (genre);

    if (workspace != nullptr)
        workspace->setGenreTheme (genre);
}
