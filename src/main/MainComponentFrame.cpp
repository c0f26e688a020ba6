#include "main/MainComponent.h"

#include "main/EngineMidiRefresh.h"
#include "main/generation/SessionSync.h"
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

// Asked for by the instruments and files areas.

void MainComponent::showStatusMessage (const juce::String& text, bool isError)
{
    statusMessage (text, isError);
}

bool MainComponent::ensureBackendConnected (const juce::String& actionName)
{
    return generation->ensureBackendConnected (actionName);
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

void MainComponent::showOpenedSongSections()
{
    // The opened file is the song now: its report, or a form over its length, replaces the
    // sections of whatever was open before.
    currentMidiFilePath = lastMidiPath;
    GenerationResult opened;
    opened.midiPath = lastMidiPath;
    arrangementSections = readProjectSections (&opened);

    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);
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
        compedTakes.clear();
        takeLanePanel->clearLanes();
        resized();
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
    lastMidiPath = midiPath;
    generation->setLastPromptAndGenre (prompt, genre);
    lastKey = key;
    lastMode = mode;
}

void MainComponent::rememberPromptAtOpen (const juce::String& genreId)
{
    promptAtLastResult = promptPanel != nullptr ? promptPanel->getComposerEditor().getText().trim() : juce::String();
    genreIdAtLastResult = genreId.trim();
}

juce::File MainComponent::getGenerationOutputFolder() const { return generation->getOutputFolder(); }
juce::String MainComponent::getGenerationGenreId() const { return generation->getGenreId(); }
bool MainComponent::hasSessionContentToKeep() const
{
    return generation->getSessionSync().hasSessionContentToKeep();
}

bool MainComponent::masterExportNeedsBounce (const juce::String& masterPath) const
{
    return generation->getSessionSync().masterExportNeedsBounce (masterPath);
}

void MainComponent::pushFxChainsToEngine() { generation->getSessionSync().pushFxChainsToEngine(); }
void MainComponent::syncAudioTracks() { generation->syncAudioTracks(); }
void MainComponent::applyResultInstruments (const GenerationResult& result)
{
    generation->applyResultInstruments (result);
}
