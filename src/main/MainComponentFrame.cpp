#include "main/MainComponent.h"

#include "ui/mixer/MixerComponent.h"

// The frame's side of the areas: the panels they see, and the steps one area asks of another,
// each handed to the area that carries it out.

void MainComponent::fillAreaPanels()
{
    areaPanels.prompt = promptPanel.get();
    areaPanels.workspace = workspace.get();
    areaPanels.transport = transportBar.get();
    areaPanels.timeline = timeline.get();
    areaPanels.genreSelector = genreSelector.get();
    areaPanels.progressOverlay = progressOverlay.get();
    areaPanels.instrumentBrowser = instrumentBrowser.get();
    areaPanels.expansionBrowser = expansionBrowser.get();
    areaPanels.fxChain = fxChainPanel.get();
    areaPanels.mixer = mixer.get();
    areaPanels.takeLanes = takeLanePanel.get();
}

//==============================================================================
// The agent and its repair flows (main/agent/AgentArea): the entry points, the backend's agent
// notices, and the steps the agent asks of the frame.

AgentApplyOutcome MainComponent::applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                        const juce::String& undoName)
{
    return agent->applyAgentActionBatch (actions, undoName);
}

void MainComponent::followGenre (const juce::String& genre) { agent->followGenre (genre); }
bool MainComponent::undoAgentActions() { return agent->undoAgentActions(); }
void MainComponent::requestAgentChat (const AgentChatRequest& request) { agent->requestAgentChat (request); }
void MainComponent::applyChatTempoAndGenre (int bpm, const juce::String& genre) { agent->applyChatTempoAndGenre (bpm, genre); }
void MainComponent::undoStepMoved (const juce::String& stepName) { agent->undoStepMoved (stepName); }
void MainComponent::followProjectAfterAgentUndo() { agent->followProjectAfterAgentUndo(); }
void MainComponent::runTargetedSectionRepair (const ProducerFeedbackPayload& payload) { agent->runTargetedSectionRepair (payload); }
void MainComponent::recordManualEditFeedback (const ProducerFeedbackPayload& payload) { agent->recordManualEditFeedback (payload); }
void MainComponent::dispatchVerifierRepair (const juce::String& reportJson) { agent->dispatchVerifierRepair (reportJson); }
void MainComponent::setRepairRpcEndpoint (const juce::String& endpoint) { agent->setRepairRpcEndpoint (endpoint); }

void MainComponent::agentReplyReceived (const AgentReply& reply) { agent->agentReplyReceived (reply); }
void MainComponent::agentStreamReceived (const AgentStreamEvent& event) { agent->agentStreamReceived (event); }
void MainComponent::agentProvidersReceived (const juce::String& json) { agent->agentProvidersReceived (json); }
void MainComponent::agentSettingsReceived (const juce::String& json) { agent->agentSettingsReceived (json); }
void MainComponent::agentUsageReceived (const juce::String& json) { agent->agentUsageReceived (json); }
void MainComponent::agentMemoryReceived (const juce::String& json) { agent->agentMemoryReceived (json); }
void MainComponent::agentProviderProbeReceived (const juce::String& json) { agent->agentProviderProbeReceived (json); }
void MainComponent::agentProviderLoginReceived (const juce::String& json) { agent->agentProviderLoginReceived (json); }
void MainComponent::agentRegistryReceived (const juce::String& json) { agent->agentRegistryReceived (json); }
void MainComponent::agentBrowserInfoReceived (const juce::String& json) { agent->agentBrowserInfoReceived (json); }

void MainComponent::chooseGenre (const juce::String& genre)
{
    currentGenreId = genre;
    generation->setGenreId (genre);
    syncLibraryGenreFilter();

    if (genreSelector != nullptr)
        genreSelector->selectGenre (genre);
}

juce::String MainComponent::getRequestGenreId() const { return generation->getGenreId(); }

void MainComponent::pushFxChainsToEngine() { generation->getSessionSync().pushFxChainsToEngine(); }

void MainComponent::showStudioBrowser()
{
    if (workspace == nullptr)
        return;

    if (workspace->isStudioBrowserFloating() && studioBrowserWindow != nullptr)
        studioBrowserWindow->toFront (true);
    else
        workspace->setViewMode (5);
}
