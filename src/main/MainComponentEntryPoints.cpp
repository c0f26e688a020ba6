/*
 * Forwards the window's public calls and the backend's notices to the areas that do the work, and
 * fills the tables through which the areas reach the panels and each other. Most methods are a
 * single call, so behaviour is changed in the area and not here. The areas are used without a null
 * test and must exist before any of these methods runs. Many entry points first assert the message
 * thread, which JUCE components require for changes. The status line and the backend connection
 * are handled here directly.
 */
#include "main/MainComponent.h"

#include "main/common/SessionSync.h"
#include "main/files/FilesArea.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/recording/RecordingArea.h"
#include "main/stems/StemsArea.h"
#include "main/takes/TakesArea.h"
#include "util/ThreadChecks.h"

// The window's entry points that hand over to the areas, and the panels the areas see.

void MainComponent::fillAreaPanels()
{
    // The table holds plain pointers and owns nothing. It has to be filled after the panels are
    // created and again if one is replaced; a panel that does not exist yet is entered as null.
    areaPanels.prompt = promptPanel.get();
    areaPanels.workspace = workspace.get();
    areaPanels.transport = transportBar.get();
    areaPanels.genreSelector = genreSelector.get();
    areaPanels.progressOverlay = progressOverlay.get();
    areaPanels.instrumentBrowser = instrumentBrowser.get();
    areaPanels.expansionBrowser = expansionBrowser.get();
    areaPanels.fxChain = fxChainPanel.get();
    areaPanels.mixer = mixer.get();
    areaPanels.takeLanes = takeLanePanel.get();
}

void MainComponent::listenToAnnouncements()
{
    // Told in the order added, which is the order these steps have always run in: an opened file
    // reaches the mixer, then the take lanes, then the window; an applied result shows in the chat,
    // then regeneration and the takes follow it; a link that came up asks for the chat's listings
    // before the library scans.
    announcements.addListener (&mix->getAnnouncementListener());
    announcements.addListener (&agent->getAnnouncementListener());
    announcements.addListener (&regeneration->getAnnouncementListener());
    announcements.addListener (&takes->getAnnouncementListener());
    announcements.addListener (&instruments->getAnnouncementListener());
    // Joined last, so that the window's own steps follow those of the areas.
    frameSteps.followAnnouncements (announcements);
}

// Gives the areas plain pointers to one another, so one can ask another without going through the
// window. Call it once all of them are built: an area created later would stay null in the table.
// Ownership remains with the window's members.
void MainComponent::fillAreaRequests()
{
    areaRequests.takes = takes.get();
    areaRequests.stems = stems.get();
    areaRequests.recording = recording.get();
    areaRequests.files = files.get();
    areaRequests.instruments = instruments.get();
    areaRequests.mix = mix.get();
    areaRequests.agent = agent.get();
    areaRequests.generation = generation.get();
    areaRequests.regeneration = regeneration.get();
    areaRequests.toolWindows = toolWindows.get();
}

//==============================================================================
// Takes, stems and recording: the entry points that hand over to the areas.

void MainComponent::selectTrackTake (int trackIndex, int takeNumber) { takes->selectTrackTake (trackIndex, takeNumber); }

// Passes back the takes area's answer unchanged, so a caller can tell from the result how the
// refresh went.
bool MainComponent::refreshTakeLanes (const juce::String& description, bool showPanel)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return takes->refreshTakeLanes (description, showPanel);
}

void MainComponent::reloadEngineMidiFromProject (bool startPlayback) { takes->reloadEngineMidiFromProject (startPlayback); }

// Builds nothing itself; the map is whatever the takes area puts together at the moment of the
// call.
std::map<juce::String, juce::String> MainComponent::buildBackendCompSelection() const
{
    return takes->buildBackendCompSelection();
}

// The takes notices from the backend come in here. The JSON is handed over as received, and
// reading it is up to the takes area.
void MainComponent::takesAvailable (const juce::String& json) { takes->takesAvailable (json); }

void MainComponent::takeSelected (const juce::String& track, const juce::String& takeId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    takes->takeSelected (track, takeId);
}

void MainComponent::takeRendered (const juce::String& track, const juce::String& outputPath)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    takes->takeRendered (track, outputPath);
}

// The clip is named by three numbers that travel together: the track index, the audio track's id
// and the clip index. An index is a position and an id is not, so they must not be swapped, and
// the compiler would not notice since all three are int.
void MainComponent::prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stems->prepareStemRequestForClip (trackIndex, audioTrackId, clipIndex);
}

void MainComponent::startNeuralStemGeneration (const VisualizationPanel::NeuralStemUiRequest& request)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stems->startNeuralStemGeneration (request);
}

// Takes the colour with the text, unlike setStatusText; the last argument asks for the prompt
// panel to be told as well.
void MainComponent::setNeuralStemStatus (const juce::String& text, juce::Colour colour, bool alsoPromptPanel)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stems->setNeuralStemStatus (text, colour, alsoPromptPanel);
}

// The returned list comes straight from the stems area.
juce::StringArray MainComponent::muteTracksMatchingRole (const juce::String& role)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return stems->muteTracksMatchingRole (role);
}

// The bar and the tempo go along with the file, because a bar number alone does not give a
// position in time. At 120 BPM in 4/4 a bar lasts 2 seconds, at 60 BPM it lasts 4.
bool MainComponent::addNeuralStemTrack (const juce::String& role, const juce::File& file, int bar, double tempo,
                                        bool muteMatching, StemAudioLevel level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return stems->addNeuralStemTrack (role, file, bar, tempo, muteMatching, level);
}

// Names an existing track and clip where addNeuralStemTrack names none, and has no mute option.
// Both indices must still be current when this is called.
bool MainComponent::replaceNeuralStemInPlace (int trackIndex, int clipIndex, const juce::String& role,
                                              const juce::File& file, int bar, double tempo, StemAudioLevel level)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return stems->replaceNeuralStemInPlace (trackIndex, clipIndex, role, file, bar, tempo, level);
}

void MainComponent::orchestrateVocalOverdub() { stems->orchestrateVocalOverdub(); }

juce::String MainComponent::findLatestRecordedAudioClip() const { return stems->findLatestRecordedAudioClip(); }

// The reference points into the recording area, so it must not be kept beyond that area's life.
RecordingCommands& MainComponent::getRecording() noexcept { return recording->getCommands(); }

//==============================================================================
// The status line.

void MainComponent::setStatusText (const juce::String& text)
{
    // Other methods write statusText themselves and repaint later; calling this one does both and
    // checks the thread, because repaint belongs on the message thread.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stored before the repaint request, so the next paint finds the new text.
    statusText = text;
    repaint();
}

//==============================================================================
// The FX chain and the mixer: the entry points that hand over to the area.

void MainComponent::setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade)
{
    // The mode, the status text and the permission to fade go over in one call, so the mix area
    // can treat them as a single switch.
    ORVANE_ASSERT_MESSAGE_THREAD;
    mix->setLiveMixMode (liveMix, status, allowFade);
}

void MainComponent::stepMasterGainRamp() { mix->stepMasterGainRamp(); }

// Hands out the mix area's own object and not a copy, so changes made through it take effect
// there.
MasterReferenceSwitch& MainComponent::getMasterReferenceSwitch() noexcept { return mix->getMasterReferenceSwitch(); }

//==============================================================================
// Tool windows and pop-outs: the workspace's pop-out requests.

const juce::String MainComponent::spectrumWindowTitle { ToolWindowsArea::spectrumWindowTitle() };

// The pop-out requests arrive from the workspace under their listener names and are mapped here to
// the tool window area's calls.
void MainComponent::spectrumPopOutRequested() { toolWindows->toggleSpectrumWindow(); }

void MainComponent::studioBrowserPopOutRequested() { toolWindows->openStudioBrowserWindow(); }

void MainComponent::liveSamplerUrlRequested (const juce::String& address) { toolWindows->sendUrlToLiveSampler (address); }

//==============================================================================
// The agent and its repair flows (main/agent/AgentArea): the entry points and the backend's agent
// notices.

AgentApplyOutcome MainComponent::applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                        const juce::String& undoName)
{
    // The batch changes the project and then the views, so it is held to the message thread. The
    // outcome comes back from the agent area unchanged.
    ORVANE_ASSERT_MESSAGE_THREAD;
    return agent->applyAgentActionBatch (actions, undoName);
}

void MainComponent::followGenre (const juce::String& genre) { agent->followGenre (genre); }
// The result tells whether an agent step was undone; a caller that ignores it cannot tell a
// refusal from a success.
bool MainComponent::undoAgentActions() { return agent->undoAgentActions(); }
void MainComponent::requestAgentChat (const AgentChatRequest& request) { agent->requestAgentChat (request); }
void MainComponent::applyChatTempoAndGenre (int bpm, const juce::String& genre) { agent->applyChatTempoAndGenre (bpm, genre); }
void MainComponent::runTargetedSectionRepair (const ProducerFeedbackPayload& payload) { agent->runTargetedSectionRepair (payload); }
void MainComponent::recordManualEditFeedback (const ProducerFeedbackPayload& payload) { agent->recordManualEditFeedback (payload); }
// The report is passed on as JSON text, without a check that it parses.
void MainComponent::dispatchVerifierRepair (const juce::String& reportJson) { agent->dispatchVerifierRepair (reportJson); }
void MainComponent::setRepairRpcEndpoint (const juce::String& endpoint) { agent->setRepairRpcEndpoint (endpoint); }

// From here on come the backend's notices. Replies and stream events arrive as typed values, the
// settings-side ones as raw JSON text.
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

//==============================================================================
// Regeneration (main/generation/RegenerationArea): the entry points.

void MainComponent::startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                                       const juce::String& critique, const juce::StringArray& sectionNames)
{
    // The bar range, the track names and the section names go on as given. No check for an empty
    // list or a reversed range is made at this level, so such input is the regeneration area's to
    // handle.
    ORVANE_ASSERT_MESSAGE_THREAD;
    regeneration->startRegeneration (startBar, endBar, trackNames, critique, sectionNames);
}

void MainComponent::requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                                 const juce::String& notes, const juce::StringArray& sectionNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    regeneration->requestTargetedRegeneration (firstBar, endBar, trackNames, notes, sectionNames);
}

void MainComponent::revertLastRegeneration() { regeneration->revertLastRegeneration(); }

//==============================================================================
// Reference analysis (main/generation/ReferenceAnalysisArea): the entry points and the notices.

void MainComponent::masteringReferenceAnalyzeRequested (const juce::File& audioFile)
{
    // The listener's name differs from the area's: what the mastering suite requests here runs as
    // analyzeReferenceForMastering.
    analysis->analyzeReferenceForMastering (audioFile);
}

// Also the target of the result dialog's Apply button, so accepted findings take this way into the
// analysis area.
void MainComponent::applyAnalysisResult (const AnalysisResult& result) { analysis->applyAnalysisResult (result); }
void MainComponent::analysisCompleted (const AnalysisResult& result) { analysis->analysisCompleted (result); }
void MainComponent::analysisFailed (int code, const juce::String& message) { analysis->analysisFailed (code, message); }

//==============================================================================
// The project's load and reset (main/files/FilesAreaProject.cpp): the entry points and AppState's
// notices.

void MainComponent::projectLoaded (const juce::File& file) { onProjectLoaded (file); }
// AppState's notices go through onProjectLoaded and onProjectReset instead of calling the area
// themselves. A direct call to either and a notice thus take the same path, and a step added there
// serves both.
void MainComponent::projectCleared() { onProjectReset(); }
void MainComponent::onProjectLoaded (const juce::File& file) { files->onProjectLoaded (file); }
void MainComponent::onProjectReset() { files->onProjectReset(); }

// The counterpart of restoreDurationPresetFromProject; a change to how one keeps the preset has to
// be matched in the other.
void MainComponent::storeDurationPresetInProject() { files->storeDurationPresetInProject(); }
void MainComponent::restoreDurationPresetFromProject() { files->restoreDurationPresetFromProject(); }

//==============================================================================
// The backend link, which the generation area asks to reconnect.

bool MainComponent::connectOscBridge()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The backend gets the address of backendNotices, so that member has to outlive the link.
    const bool connected = backend->connectBridge (&backendNotices);
    // Fetched after the connection attempt, so the workflow gets the bridge that is current
    // afterwards. It is handed over even when the attempt failed, which keeps the workflow from
    // holding an earlier pointer; getBridge may return null, as its other callers test for.
    generation->getWorkflow().setBridge (backend->getBridge());
    return connected;
}
