#include "main/MainComponent.h"

#include "main/common/SessionSync.h"
#include "main/common/SongFacts.h"
#include "main/EngineMidiRefresh.h"
#include "main/files/FilesArea.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/recording/RecordingArea.h"
#include "main/stems/StemsArea.h"
#include "main/takes/TakesArea.h"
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
// Takes, stems and recording: the entry points that hand over to the areas, and the frame's steps.

void MainComponent::selectTrackTake (int trackIndex, int takeNumber) { takes->selectTrackTake (trackIndex, takeNumber); }

void MainComponent::importGeneratedTakes (const juce::String& takesJson) { takes->importGeneratedTakes (takesJson); }

bool MainComponent::refreshTakeLanes (const juce::String& description, bool showPanel)
{
    return takes->refreshTakeLanes (description, showPanel);
}

void MainComponent::clearTakeLanes() { takes->clearTakeLanes(); }

void MainComponent::reloadEngineMidiFromProject (bool startPlayback) { takes->reloadEngineMidiFromProject (startPlayback); }

std::map<juce::String, juce::String> MainComponent::buildBackendCompSelection() const
{
    return takes->buildBackendCompSelection();
}

void MainComponent::takesAvailable (const juce::String& json) { takes->takesAvailable (json); }

void MainComponent::takeSelected (const juce::String& track, const juce::String& takeId)
{
    takes->takeSelected (track, takeId);
}

void MainComponent::takeRendered (const juce::String& track, const juce::String& outputPath)
{
    takes->takeRendered (track, outputPath);
}

void MainComponent::showTakeLanesDrawer() { toolWindows->showDockedPanel (takeLanesDock); }

bool MainComponent::isTakeLanesDrawerShowing() const { return toolWindows->isDrawerShowing (takeLanesDock); }

bool MainComponent::ensureBackendConnected (const juce::String& action)
{
    return generation->getWorkflow().ensureBackendConnected (action);
}

juce::String MainComponent::getLastPrompt() const { return generation->getWorkflow().getLastPrompt(); }

juce::String MainComponent::getGenerationGenreId() const { return generation->getWorkflow().getGenreId(); }

juce::File MainComponent::getGenerationOutputFolder() const
{
    return generation->getWorkflow().getOutputFolder();
}

void MainComponent::syncAudioTracks() { generation->getWorkflow().syncAudioTracks(); }


void MainComponent::prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex)
{
    stems->prepareStemRequestForClip (trackIndex, audioTrackId, clipIndex);
}

void MainComponent::startNeuralStemGeneration (const VisualizationPanel::NeuralStemUiRequest& request)
{
    stems->startNeuralStemGeneration (request);
}

void MainComponent::setNeuralStemStatus (const juce::String& text, juce::Colour colour, bool alsoPromptPanel)
{
    stems->setNeuralStemStatus (text, colour, alsoPromptPanel);
}

juce::StringArray MainComponent::muteTracksMatchingRole (const juce::String& role)
{
    return stems->muteTracksMatchingRole (role);
}

bool MainComponent::addNeuralStemTrack (const juce::String& role, const juce::File& file, int bar, double tempo,
                                        bool muteMatching, StemAudioLevel level)
{
    return stems->addNeuralStemTrack (role, file, bar, tempo, muteMatching, level);
}

bool MainComponent::replaceNeuralStemInPlace (int trackIndex, int clipIndex, const juce::String& role,
                                              const juce::File& file, int bar, double tempo, StemAudioLevel level)
{
    return stems->replaceNeuralStemInPlace (trackIndex, clipIndex, role, file, bar, tempo, level);
}

void MainComponent::orchestrateVocalOverdub() { stems->orchestrateVocalOverdub(); }

juce::String MainComponent::findLatestRecordedAudioClip() const { return stems->findLatestRecordedAudioClip(); }

void MainComponent::endSoloTakeAudition() { takes->endSoloTakeAudition(); }

// The transport bar's record, stop, count-in and metronome reach the recording area.
void MainComponent::recordClicked() { recording->getCommands().toggleRecording(); }

void MainComponent::stopClicked() { recording->getCommands().cancelCountIn(); }

void MainComponent::countInChanged (int bars) { recording->getCommands().showCountInStatus (bars); }

void MainComponent::metronomeToggled (bool enabled) { recording->getCommands().showMetronomeStatus (enabled); }

RecordingCommands& MainComponent::getRecording() noexcept { return recording->getCommands(); }
//==============================================================================
// Asked for by the instruments and files areas.

void MainComponent::showStatusMessage (const juce::String& text, bool isError)
{
    statusMessage (text, isError);
}

void MainComponent::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint();
}

// Loading writes the project and the engine in many steps: one refresh, and a clean project, once it is done.
void MainComponent::holdMidiRefreshAndMarkCleanAfterLoad()
{
    midiRefresh->setHeld (true);

    juce::WeakReference<MainComponent> weakThis (this);
    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* self = weakThis.get())
                                         {
                                             self->midiRefresh->setHeld (false);
                                             self->appState.modified = false;
                                             self->appState.getProjectState().setDirty (false);
                                         }
                                     });
}

void MainComponent::followOpenedFile (bool audioFile)
{
    if (workspace != nullptr)
        workspace->clearArrangementChangeMarks();

    syncGenreToPromptPanel();

    if (mixer != nullptr)
        mixer->rebuildStrips();

    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    updateMasterReferenceState (false);

    if (audioFile)
    {
        clearTakeLanes();
    }
    else
    {
        refreshTakeLanes ({}, false);
    }

    updateWorkspaceModes();

    juce::WeakReference<MainComponent> weakThis (this);
    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* self = weakThis.get())
                                             self->repaint();
                                     });
}

void MainComponent::rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                        const juce::String& genre, const juce::String& key,
                                        const juce::String& mode)
{
    generation->rememberOpenedSong (midiPath, prompt, genre, key, mode);
}

void MainComponent::rememberPromptAtOpen (const juce::String& genreId)
{
    generation->rememberPromptAtOpen (genreId);
}

bool MainComponent::hasSessionContentToKeep() const
{
    return generation->getWorkflow().getSessionSync().hasSessionContentToKeep();
}

bool MainComponent::masterExportNeedsBounce (const juce::String& masterPath) const
{
    return generation->getWorkflow().getSessionSync().masterExportNeedsBounce (masterPath);
}

void MainComponent::pushFxChainsToEngine()
{
    generation->getWorkflow().getSessionSync().pushFxChainsToEngine();
}
void MainComponent::applyResultInstruments (const GenerationResult& result)
{
    generation->getWorkflow().applyResultInstruments (result);
}

//==============================================================================
// The FX chain and the mixer: the entry points that hand over to the area, and the frame's steps.

void MainComponent::setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade)
{
    mix->setLiveMixMode (liveMix, status, allowFade);
}

void MainComponent::updateMasterReferenceState (bool allowFade) { mix->updateMasterReferenceState (allowFade); }

void MainComponent::stepMasterGainRamp() { mix->stepMasterGainRamp(); }

MasterReferenceSwitch& MainComponent::getMasterReferenceSwitch() noexcept { return mix->getMasterReferenceSwitch(); }

MasterGainRamp& MainComponent::getMasterGainRamp() noexcept { return mix->getMasterReferenceSwitch().getRamp(); }

void MainComponent::handleFxChainTarget (const juce::String& chainKey) { mix->handleFxChainTarget (chainKey); }

bool MainComponent::setLiveMixSwitchSuppressed (bool suppressed) { return mix->setLiveMixSwitchSuppressed (suppressed); }

bool MainComponent::isLiveMixExportRunning() const { return files->isLiveMixExportRunning(); }

void MainComponent::showFxChainEditor (bool showHiddenRack) { toolWindows->showFxChainEditor (showHiddenRack); }

void MainComponent::popOutFxChain (bool popOut) { toolWindows->popOutFxChain (popOut); }

//==============================================================================
// Tool windows and pop-outs: the workspace's pop-out requests, and the frame's steps.

const juce::String MainComponent::spectrumWindowTitle { ToolWindowsArea::spectrumWindowTitle() };

void MainComponent::spectrumPopOutRequested() { toolWindows->toggleSpectrumWindow(); }

void MainComponent::studioBrowserPopOutRequested() { toolWindows->openStudioBrowserWindow(); }

void MainComponent::liveSamplerUrlRequested (const juce::String& address) { toolWindows->sendUrlToLiveSampler (address); }

void MainComponent::followRecordingForSandbox() { toolWindows->followRecordingForSandbox (audioRecordAwaitingCountIn); }

void MainComponent::openInstrumentLibraryWindow() { instruments->openInstrumentLibraryWindow(); }

void MainComponent::openExpansionPacksWindow() { instruments->openExpansionPacksWindow(); }

bool MainComponent::isInstrumentLibraryWindowShowing() const
{
    const auto* window = instruments->getInstrumentLibraryWindow();
    return window != nullptr && window->isVisible();
}

bool MainComponent::isExpansionPacksWindowShowing() const
{
    const auto* window = instruments->getExpansionPacksWindow();
    return window != nullptr && window->isVisible();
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

void MainComponent::chooseGenre (const juce::String& genre) { generation->chooseGenre (genre); }

void MainComponent::showStudioBrowser()
{
    if (workspace == nullptr)
        return;

    if (workspace->isStudioBrowserFloating() && getStudioBrowserWindow() != nullptr)
        getStudioBrowserWindow()->toFront (true);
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

SongFacts MainComponent::getSongFacts() const { return generation->getSongFacts(); }

void MainComponent::setSongFacts (const SongFacts& facts) { generation->setSongFacts (facts); }

bool MainComponent::beginSongReplacement()
{
    ++contentChangeCounter;
    const bool suppressedBefore = setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();
    return suppressedBefore;
}

void MainComponent::endSongReplacement (bool liveMixSwitchSuppressedBefore)
{
    setLiveMixSwitchSuppressed (liveMixSwitchSuppressedBefore);
}

void MainComponent::assignResultTrackInstruments (const juce::String& genre)
{
    generation->assignResultTrackInstruments (genre);
}

//==============================================================================
// Reference analysis (main/generation/ReferenceAnalysisArea): the entry points and the notices.

void MainComponent::masteringReferenceAnalyzeRequested (const juce::File& audioFile)
{
    analysis->analyzeReferenceForMastering (audioFile);
}

void MainComponent::applyAnalysisResult (const AnalysisResult& result) { analysis->applyAnalysisResult (result); }
void MainComponent::analysisCompleted (const AnalysisResult& result) { analysis->analysisCompleted (result); }
void MainComponent::analysisFailed (int code, const juce::String& message) { analysis->analysisFailed (code, message); }

//==============================================================================
// The project's load and reset (main/files/FilesAreaProject.cpp): the entry points, AppState's
// notices, and the steps the load asks of the frame.

void MainComponent::projectLoaded (const juce::File& file) { onProjectLoaded (file); }
void MainComponent::projectCleared() { onProjectReset(); }
void MainComponent::onProjectLoaded (const juce::File& file) { files->onProjectLoaded (file); }
void MainComponent::onProjectReset() { files->onProjectReset(); }

std::vector<ArrangementSection> MainComponent::readProjectSections (const GenerationResult* result) const
{
    return files->readProjectSections (result);
}

void MainComponent::storeDurationPresetInProject() { files->storeDurationPresetInProject(); }
void MainComponent::restoreDurationPresetFromProject() { files->restoreDurationPresetFromProject(); }
void MainComponent::setCurrentMidiFile (const juce::String& path) { files->setCurrentMidiFile (path); }
void MainComponent::closePluginEditorWindows() { instruments->closePluginEditorWindows(); }
bool MainComponent::isMidiRefreshHeldByGeneration() const { return generation->isMidiRefreshHeld(); }

//==============================================================================
// The generation area (main/generation/GenerationArea): the steps it asks of the frame and of
// the other areas after a result.

bool MainComponent::connectOscBridge()
{
    const bool connected = backend->connectBridge (this);
    generation->getWorkflow().setBridge (backend->getBridge());
    return connected;
}

void MainComponent::backendLinkUp()
{
    auto* bridge = backend->getBridge();

    if (bridge == nullptr)
        return;

    // The project's id is its file's name without the extension.
    const auto& path = appState.currentFile;
    const auto projectFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    bridge->requestAgentProviders();
    bridge->requestAgentSettings();
    bridge->requestAgentUsage();
    bridge->requestAgentMemory (projectFile.getFileNameWithoutExtension());
    bridge->requestAgentRegistry();
    bridge->requestAgentBrowserInfo();

    // The library asks for its listing once the link is up; the link keeps the status line.
    if (instrumentBrowser != nullptr && ! instrumentBrowser->isScanning() && instrumentBrowser->isLibraryEmpty())
        startLibraryScan (false, false);
}

void MainComponent::showWarningBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
}

void MainComponent::showResultSections (const GenerationResult& result) { showSongSections (readProjectSections (&result)); }

void MainComponent::showSongSections (std::vector<ArrangementSection> sections)
{
    arrangementSections = std::move (sections);

    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);
}

void MainComponent::showResultInChat (const GenerationResult& result)
{
    agent->showResultInChat (result, arrangementSections);
}

void MainComponent::loadResultMidiIntoWorkspace (const juce::File& midiFile)
{
    if (workspace == nullptr)
        return;

    const juce::ScopedValueSetter<bool> loading (mix->suppressLiveMixSwitchFlag(), true);
    workspace->loadMidiFile (midiFile);
}

void MainComponent::noteRegenerationResult (const GenerationResult& result, const AppliedGeneration& applied)
{
    regeneration->noteAppliedResult (result, applied);
}
