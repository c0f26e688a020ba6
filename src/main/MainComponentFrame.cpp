#include "main/MainComponent.h"

#include "main/common/SongFacts.h"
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

//==============================================================================
// Regeneration (main/generation/RegenerationArea): the entry points, and the song in hand and
// the song replacement steps it asks of the frame.

void MainComponent::startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                       const juce::String& critique, const juce::StringArray& sectionNames)
{
    regeneration->startRegeneration (startBar, endBar, trackNames, critique, sectionNames);
}

void MainComponent::requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                                 const juce::String& notes, const juce::StringArray& sectionNames)
{
    regeneration->requestTargetedRegeneration (firstBar, endBar, trackNames, notes, sectionNames);
}

void MainComponent::revertLastRegeneration() { regeneration->revertLastRegeneration(); }

void MainComponent::revertStoredRegeneration (const Project::RegenerationRevertRecord& record)
{
    regeneration->revertStoredRegeneration (record);
}

SongFacts MainComponent::getSongFacts() const
{
    return { lastKey, lastMode, lastMidiPath, promptAtLastResult, genreIdAtLastResult, lastGenerationGenre };
}

void MainComponent::setSongFacts (const SongFacts& facts)
{
    lastKey = facts.key;
    lastMode = facts.mode;
    lastMidiPath = facts.midiPath;
    promptAtLastResult = facts.promptAtLastResult;
    genreIdAtLastResult = facts.genreIdAtLastResult;
    lastGenerationGenre = facts.lastGenerationGenre;
}

bool MainComponent::beginSongReplacement()
{
    ++contentChangeCounter;
    const bool suppressedBefore = std::exchange (liveMixSwitchSuppressed, true);
    holdMidiRefreshAndMarkCleanAfterLoad();
    return suppressedBefore;
}

void MainComponent::endSongReplacement (bool liveMixSwitchSuppressedBefore)
{
    liveMixSwitchSuppressed = liveMixSwitchSuppressedBefore;
}

void MainComponent::assignResultTrackInstruments (const juce::String& genre)
{
    const juce::ScopedValueSetter<bool> applying (applyingResultGuard, true);
    autoAssignTrackInstruments (genre);
}

//==============================================================================
// Reference analysis (main/generation/ReferenceAnalysisArea): the entry points and the notices.

void MainComponent::analyzeReferenceForMastering (const juce::File& audioFile)
{
    analysis->analyzeReferenceForMastering (audioFile);
}

void MainComponent::masteringReferenceAnalyzeRequested (const juce::File& audioFile)
{
    analysis->analyzeReferenceForMastering (audioFile);
}

void MainComponent::applyAnalysisResult (const AnalysisResult& result) { analysis->applyAnalysisResult (result); }
void MainComponent::analysisCompleted (const AnalysisResult& result) { analysis->analysisCompleted (result); }
void MainComponent::analysisFailed (int code, const juce::String& message) { analysis->analysisFailed (code, message); }
