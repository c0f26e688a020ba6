#include "main/MainComponentFrame.h"

#include "main/MainComponent.h"

#include "main/common/SongFacts.h"
#include "main/EngineMidiRefresh.h"
#include "main/files/FilesArea.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/takes/TakesArea.h"
#include "ui/mixer/MixerComponent.h"

// Each step the areas ask of the frame, handed to the window or to the area that owns it.

void MainComponentFrame::setStatusText (const juce::String& text) { main.setStatusText (text); }
const juce::String& MainComponentFrame::getStatusText() const { return main.getStatusText(); }
void MainComponentFrame::keepNotice (const juce::String& text) { main.keepNotice (text); }
void MainComponentFrame::repaintFrame() { main.repaint(); }
bool MainComponentFrame::isBackendConnected() const { return main.isBackendConnected(); }

//==============================================================================
// What the takes, stems and recording areas ask of the frame, and what others ask of takes.

bool MainComponentFrame::refreshTakeLanes (const juce::String& description, bool showPanel)
{
    return main.takes->refreshTakeLanes (description, showPanel);
}

void MainComponentFrame::clearTakeLanes() { main.takes->clearTakeLanes(); }

void MainComponentFrame::showTakeLanesDrawer() { main.toolWindows->showDockedPanel (MainComponent::takeLanesDock); }

bool MainComponentFrame::isTakeLanesDrawerShowing() const
{
    return main.toolWindows->isDrawerShowing (MainComponent::takeLanesDock);
}

void MainComponentFrame::hideDockedPanels() { main.hideDockedPanels(); }
void MainComponentFrame::layOutFrame() { main.resized(); }
void MainComponentFrame::updateWorkspaceModes() { main.updateWorkspaceModes(); }

void MainComponentFrame::setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade)
{
    main.mix->setLiveMixMode (liveMix, status, allowFade);
}

void MainComponentFrame::updateMasterReferenceState (bool allowFade) { main.mix->updateMasterReferenceState (allowFade); }
MasterReferenceSwitch& MainComponentFrame::getMasterReferenceSwitch() { return main.getMasterReferenceSwitch(); }
EngineMidiRefresh& MainComponentFrame::getMidiRefresh() { return main.getMidiRefresh(); }

void MainComponentFrame::saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone)
{
    main.files->saveProject (saveAs, midiOnly, std::move (onDone));
}

void MainComponentFrame::exportLiveMixWav() { main.files->exportLiveMixWav(); }

const std::vector<ArrangementSection>& MainComponentFrame::getArrangementSections() const
{
    return main.getArrangementSections();
}

AgentApplyOutcome MainComponentFrame::applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                             const juce::String& undoName)
{
    return main.agent->applyAgentActionBatch (actions, undoName);
}

void MainComponentFrame::endSoloTakeAudition() { main.takes->endSoloTakeAudition(); }

void MainComponentFrame::followRecordingForSandbox()
{
    main.toolWindows->followRecordingForSandbox (main.audioRecordAwaitingCountIn);
}

void MainComponentFrame::applyTempo (int bpm) { main.applyTempo (bpm); }
void MainComponentFrame::syncGenreToPromptPanel() { main.syncGenreToPromptPanel(); }

//==============================================================================
// Asked for by the instruments and files areas.

juce::Component& MainComponentFrame::getFrameComponent() { return main; }
void MainComponentFrame::showStatusMessage (const juce::String& text, bool isError) { main.statusMessage (text, isError); }
void MainComponentFrame::storePluginStatesInProject() { main.instruments->storePluginStatesInProject(); }
void MainComponentFrame::autoAssignTrackInstruments (const juce::String& genre) {
    main.instruments->autoAssignTrackInstruments (genre);
}
void MainComponentFrame::setTempoEverywhere (double bpm, bool writeToProject) { main.setTempoEverywhere (bpm, writeToProject); }

// Loading writes the project and the engine in many steps: one refresh, and a clean project, once it is done.
void MainComponentFrame::holdMidiRefreshAndMarkCleanAfterLoad()
{
    main.midiRefresh->setHeld (true);

    juce::WeakReference<MainComponent> weakWindow (&main);
    juce::MessageManager::callAsync ([weakWindow]
                                     {
                                         if (auto* window = weakWindow.get())
                                         {
                                             window->midiRefresh->setHeld (false);
                                             window->appState.modified = false;
                                             window->appState.getProjectState().setDirty (false);
                                         }
                                     });
}

void MainComponentFrame::followOpenedFile (bool audioFile)
{
    if (main.workspace != nullptr)
        main.workspace->clearArrangementChangeMarks();

    main.syncGenreToPromptPanel();

    if (main.mixer != nullptr)
        main.mixer->rebuildStrips();

    main.appState.getProjectState().setPreferLiveMix (main.audioEngine.isMidiSequenceMode());
    main.updateMasterReferenceState (false);

    if (audioFile)
    {
        clearTakeLanes();
    }
    else
    {
        main.refreshTakeLanes ({}, false);
    }

    main.updateWorkspaceModes();

    juce::WeakReference<MainComponent> weakWindow (&main);
    juce::MessageManager::callAsync ([weakWindow]
                                     {
                                         if (auto* window = weakWindow.get())
                                             window->repaint();
                                     });
}

void MainComponentFrame::noteContentChanged() { ++main.contentChangeCounter; }

bool MainComponentFrame::setLiveMixSwitchSuppressed (bool suppressed)
{
    return main.mix->setLiveMixSwitchSuppressed (suppressed);
}

//==============================================================================
// What the files area's project load and reset ask of the frame, and the FX chain and mixer area.

void MainComponentFrame::closePluginEditorWindows() { main.instruments->closePluginEditorWindows(); }

void MainComponentFrame::showSongSections (std::vector<ArrangementSection> sections)
{
    main.arrangementSections = std::move (sections);

    if (main.workspace != nullptr)
        main.workspace->setArrangementHighlightedSections (main.arrangementSections);
}

void MainComponentFrame::showFxChainEditor (bool showHiddenRack) { main.toolWindows->showFxChainEditor (showHiddenRack); }
void MainComponentFrame::popOutFxChain (bool popOut) { main.toolWindows->popOutFxChain (popOut); }
void MainComponentFrame::askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed)
{
    main.files->askToSaveFirst (beforeWhat, std::move (proceed));
}

bool MainComponentFrame::isLiveMixExportRunning() const { return main.files->isLiveMixExportRunning(); }

//==============================================================================
// Asked by the agent and its repair flows, and by generation and regeneration.

void MainComponentFrame::applyTempo (int bpm, bool fromUndoableEdit) { main.applyTempo (bpm, fromUndoableEdit); }

void MainComponentFrame::showStudioBrowser()
{
    auto* workspace = main.workspace.get();

    if (workspace == nullptr)
        return;

    if (workspace->isStudioBrowserFloating() && main.getStudioBrowserWindow() != nullptr)
        main.getStudioBrowserWindow()->toFront (true);
    else
        workspace->setViewMode (5);
}

bool MainComponentFrame::beginSongReplacement()
{
    ++main.contentChangeCounter;
    const bool suppressedBefore = setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();
    return suppressedBefore;
}

void MainComponentFrame::endSongReplacement (bool liveMixSwitchSuppressedBefore)
{
    setLiveMixSwitchSuppressed (liveMixSwitchSuppressedBefore);
}

void MainComponentFrame::setCurrentMidiFile (const juce::String& path) { main.files->setCurrentMidiFile (path); }
void MainComponentFrame::showArmedOverrides() { main.refreshArmedOverridesLabel(); }
MasteringSuitePanel* MainComponentFrame::findMasteringPanel() { return main.getMasteringPanel(); }

void MainComponentFrame::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &main);
}

//==============================================================================
// What the tool windows and pop-outs ask of the frame.

void MainComponentFrame::openInstrumentLibraryWindow() { main.instruments->openInstrumentLibraryWindow(); }
void MainComponentFrame::openExpansionPacksWindow() { main.instruments->openExpansionPacksWindow(); }

bool MainComponentFrame::isInstrumentLibraryWindowShowing() const
{
    const auto* window = main.instruments->getInstrumentLibraryWindow();
    return window != nullptr && window->isVisible();
}

bool MainComponentFrame::isExpansionPacksWindowShowing() const
{
    const auto* window = main.instruments->getExpansionPacksWindow();
    return window != nullptr && window->isVisible();
}

void MainComponentFrame::startVst3Scan() { main.instruments->scanVst3Requested(); }
void MainComponentFrame::showFxChainTarget (const juce::String& chainKey) { main.mix->handleFxChainTarget (chainKey); }
void MainComponentFrame::openFileByKind (const juce::File& file) { main.files->openFile (file); }

//==============================================================================
// What the generation area asks of the frame.

void MainComponentFrame::reconnectBackend() { main.connectOscBridge(); }

void MainComponentFrame::showResultSections (const GenerationResult& result)
{
    showSongSections (main.readProjectSections (&result));
}
