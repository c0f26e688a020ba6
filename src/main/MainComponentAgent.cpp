#include "main/MainComponent.h"

#include "agent/AgentActionBatch.h"
#include "engine/AudioEngine.h"

// The agent's DAW actions: applied as one undo step, and undone only as that step.

void MainComponent::agentActionsRequested (const std::vector<AgentAction>& actions, const juce::String& undoName)
{
    applyAgentActionBatch (actions, undoName);
}

void MainComponent::agentUndoRequested() { undoAgentActions(); }

void MainComponent::applyAgentActionBatch (const std::vector<AgentAction>& actions, const juce::String& undoName)
{
    const auto outcome = applyAgentActions (appState.getProjectState(), actions, undoName);

    if (outcome.error.isNotEmpty())
    {
        setStatusText ("Agent: " + outcome.error);
        return;
    }

    // The engine and views follow the project; the tree already holds the new values.
    if (outcome.tempoChanged)
        applyTempo (outcome.tempo);

    generation->syncTracksToEngine();

    if (workspace != nullptr)
        workspace->reloadFromProject();

    setStatusText ("Agent applied " + juce::String (outcome.appliedCount)
                   + (outcome.appliedCount == 1 ? " action" : " actions") + " (Ctrl+Z undoes them)");
}

bool MainComponent::undoAgentActions()
{
    auto& project = appState.getProjectState();

    if (! undoLastAgentBatch (project.getUndoManager()))
    {
        setStatusText ("No agent action to undo");
        return false;
    }

    applyTempo (juce::roundToInt (project.getBpm ((double) appState.getBpm())));
    generation->syncTracksToEngine();

    if (workspace != nullptr)
        workspace->reloadFromProject();

    setStatusText ("Agent action undone");
    return true;
}
