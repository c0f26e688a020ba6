#include "main/MainComponent.h"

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

void MainComponent::showTakeLanesDrawer() { showDockedPanel (takeLanesDock); }

bool MainComponent::isTakeLanesDrawerShowing() const { return dockedPanelShowing && dockedPanelKind == takeLanesDock; }

bool MainComponent::ensureBackendConnected (const juce::String& action) { return generation->ensureBackendConnected (action); }
