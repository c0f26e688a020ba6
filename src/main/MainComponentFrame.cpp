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

// Asked for by the instruments and files areas.

void MainComponent::showStatusMessage (const juce::String& text, bool isError) { statusMessage (text, isError); }

bool MainComponent::ensureBackendConnected (const juce::String& actionName)
{
    return generation->ensureBackendConnected (actionName);
}
