#include "main/MainComponentFrame.h"

#include "main/MainComponent.h"

#include "main/common/SongFacts.h"
#include "main/EngineMidiRefresh.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/takes/TakesArea.h"

// Each step the areas ask of the frame, handed to the window or to the area that owns it, and what
// the window follows of the areas' announcements.

void MainComponentFrame::setStatusText (const juce::String& text) { main.setStatusText (text); }
const juce::String& MainComponentFrame::getStatusText() const { return main.getStatusText(); }
void MainComponentFrame::keepNotice (const juce::String& text) { main.keepNotice (text); }
void MainComponentFrame::repaintFrame() { main.repaint(); }
bool MainComponentFrame::isBackendConnected() const { return main.isBackendConnected(); }

//==============================================================================
// The window's own lay-out, workspace modes and engine MIDI refresh.

void MainComponentFrame::layOutFrame() { main.resized(); }
void MainComponentFrame::updateWorkspaceModes() { main.updateWorkspaceModes(); }

EngineMidiRefresh& MainComponentFrame::getMidiRefresh() { return main.getMidiRefresh(); }
bool MainComponentFrame::ensureBackendConnected (const juce::String& action) {
    return main.generation->getWorkflow().ensureBackendConnected (action);
}

juce::String MainComponentFrame::getLastGenerationGenre() const
{
    return main.generation->getSongFacts().lastGenerationGenre;
}

juce::String MainComponentFrame::getCurrentGenreId() const { return main.generation->getCurrentGenreId(); }

const juce::String& MainComponentFrame::getPromptAtLastResult() const
{
    return main.generation->getSongFacts().promptAtLastResult;
}

juce::String MainComponentFrame::getLastPrompt() const { return main.generation->getWorkflow().getLastPrompt(); }
juce::String MainComponentFrame::getGenerationGenreId() const { return main.generation->getWorkflow().getGenreId(); }

juce::File MainComponentFrame::getGenerationOutputFolder() const
{
    return main.generation->getWorkflow().getOutputFolder();
}

const juce::String& MainComponentFrame::getLastKey() const { return main.generation->getSongFacts().key; }

void MainComponentFrame::syncAudioTracks() { main.generation->getWorkflow().syncAudioTracks(); }


//==============================================================================
// Asked for by the instruments and files areas.

juce::Component& MainComponentFrame::getFrameComponent() { return main; }
void MainComponentFrame::showStatusMessage (const juce::String& text, bool isError) { main.statusMessage (text, isError); }
bool MainComponentFrame::isApplyingResult() const { return main.generation->isApplyingResult(); }

void MainComponentFrame::rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                             const juce::String& genre, const juce::String& key,
                                             const juce::String& mode)
{
    main.generation->rememberOpenedSong (midiPath, prompt, genre, key, mode);
}

void MainComponentFrame::rememberPromptAtOpen (const juce::String& genreId)
{
    main.generation->rememberPromptAtOpen (genreId);
}

bool MainComponentFrame::hasSessionContentToKeep() const
{
    return main.generation->getWorkflow().getSessionSync().hasSessionContentToKeep();
}

bool MainComponentFrame::masterExportNeedsBounce (const juce::String& masterPath) const
{
    return main.generation->getWorkflow().getSessionSync().masterExportNeedsBounce (masterPath);
}

void MainComponentFrame::pushFxChainsToEngine() { main.generation->getWorkflow().getSessionSync().pushFxChainsToEngine(); }
void MainComponentFrame::syncTracksToEngine() { main.generation->getWorkflow().syncTracksToEngine(); }

void MainComponentFrame::applyResultInstruments (const GenerationResult& result)
{
    main.generation->getWorkflow().applyResultInstruments (result);
}

//==============================================================================
// What the files area's project load and reset ask of the frame, and the FX chain and mixer area.

bool MainComponentFrame::isMidiRefreshHeldByGeneration() const { return main.generation->isMidiRefreshHeld(); }

//==============================================================================
// Asked by the agent and its repair flows, and by generation and regeneration.

void MainComponentFrame::chooseGenre (const juce::String& genre) { main.generation->chooseGenre (genre); }
SongFacts MainComponentFrame::getSongFacts() const { return main.generation->getSongFacts(); }
void MainComponentFrame::setSongFacts (const SongFacts& facts) { main.generation->setSongFacts (facts); }

void MainComponentFrame::requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                                      const juce::String& notes,
                                                      const juce::StringArray& sectionNames)
{
    main.regeneration->requestTargetedRegeneration (firstBar, endBar, trackNames, notes, sectionNames);
}

void MainComponentFrame::dropStartedTrackLoads() { main.instruments->noteTracksReplaced(); }
void MainComponentFrame::startTrackInstrumentFileLoad (const TrackFileLoad& load) { main.instruments->startTrackFileLoad (load); }

void MainComponentFrame::assignResultTrackInstruments (const juce::String& genre)
{
    main.generation->assignResultTrackInstruments (genre);
}

void MainComponentFrame::showArmedOverrides() { main.refreshArmedOverridesLabel(); }
void MainComponentFrame::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &main);
}

//==============================================================================
// What the window follows of the areas' announcements.

void MainComponentFrame::followAnnouncements (AreaAnnouncements& announcements)
{
    announcements.addListener (this);
}

void MainComponentFrame::songReplaced() { ++main.contentChangeCounter; }

void MainComponentFrame::projectLoaded (bool)
{
    main.updateWorkspaceModes();

    // Once more after this message, when the views hold the opened file.
    juce::WeakReference<MainComponent> weakWindow (&main);
    juce::MessageManager::callAsync ([weakWindow]
                                     {
                                         if (auto* window = weakWindow.get())
                                             window->repaint();
                                     });
}

//==============================================================================
// What the generation area asks of the frame and of the other areas after a result.

void MainComponentFrame::reconnectBackend() { main.connectOscBridge(); }

void MainComponentFrame::backendLinkUp()
{
    auto* bridge = main.backend->getBridge();

    if (bridge == nullptr)
        return;

    // The project's id is its file's name without the extension.
    const auto& path = main.appState.currentFile;
    const auto projectFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    bridge->requestAgentProviders();
    bridge->requestAgentSettings();
    bridge->requestAgentUsage();
    bridge->requestAgentMemory (projectFile.getFileNameWithoutExtension());
    bridge->requestAgentRegistry();
    bridge->requestAgentBrowserInfo();

    // The library asks for its listing once the link is up; the link keeps the status line.
    auto* library = main.instrumentBrowser.get();

    if (library != nullptr && ! library->isScanning() && library->isLibraryEmpty())
        main.startLibraryScan (false, false);
}

bool MainComponentFrame::claimBackendError (int code, const juce::String& message)
{
    return main.instruments->claimBackendError (code, message);
}

bool MainComponentFrame::instrumentScanShowsInStatus() { return main.instruments->instrumentScanShowsInStatus(); }
void MainComponentFrame::instrumentScanFailed (const juce::String& message) { main.instruments->instrumentScanFailed (message); }
void MainComponentFrame::syncLibraryGenreFilter() { main.instruments->syncLibraryGenreFilter(); }

void MainComponentFrame::applyResultTrackPresets (const juce::String& synthMacrosJson)
{
    main.instruments->applyResultTrackPresets (synthMacrosJson);
}

void MainComponentFrame::showResultSections (const GenerationResult& result)
{
    main.songTimeline.setSongSections (main.readProjectSections (&result));
}

void MainComponentFrame::showResultInChat (const GenerationResult& result)
{
    main.agent->showResultInChat (result, main.songTimeline.getSongSections());
}

void MainComponentFrame::loadResultMidiIntoWorkspace (const juce::File& midiFile)
{
    if (main.workspace == nullptr)
        return;

    const juce::ScopedValueSetter<bool> loading (main.mix->suppressLiveMixSwitchFlag(), true);
    main.workspace->loadMidiFile (midiFile);
}

void MainComponentFrame::noteRegenerationResult (const GenerationResult& result, const AppliedGeneration& applied)
{
    main.regeneration->noteAppliedResult (result, applied);
}

void MainComponentFrame::importGeneratedTakes (const juce::String& takesJson)
{
    main.takes->importGeneratedTakes (takesJson);
}
