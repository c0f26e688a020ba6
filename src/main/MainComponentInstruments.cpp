#include "main/MainComponent.h"

#include "main/instruments/InstrumentsArea.h"

// The instruments' entry points: each hands over to the instruments area, which carries it out.

void MainComponent::trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId)
{
    instruments->trackInstrumentChangeRequested (trackIndex, instrumentId);
}

void MainComponent::loadSfzRequested (int trackIndex)
{
    instruments->openInstrumentFileChooser (trackIndex, false);
}

void MainComponent::loadSoundFontRequested (int trackIndex)
{
    instruments->openInstrumentFileChooser (trackIndex, true);
}

void MainComponent::sfzFileChosen (int trackIndex, const juce::File& file)
{
    instruments->sfzFileChosen (trackIndex, file);
}

void MainComponent::sf2FileChosen (int trackIndex, const juce::File& file)
{
    instruments->sf2FileChosen (trackIndex, file);
}

void MainComponent::ensureTrackSlots (int slot)
{
    instruments->ensureTrackSlots (slot);
}

void MainComponent::autoAssignTrackInstruments (const juce::String& genre)
{
    instruments->autoAssignTrackInstruments (genre);
}

void MainComponent::applyResultTrackPresets (const juce::String& synthMacrosJson)
{
    instruments->applyResultTrackPresets (synthMacrosJson);
}

void MainComponent::noteTracksReplaced()
{
    instruments->noteTracksReplaced();
}

//==============================================================================
void MainComponent::loadInstrumentCatalogueAndExpansions()
{
    instruments->loadInstrumentCatalogueAndExpansions();
}

void MainComponent::refreshInstrumentChoices()
{
    instruments->refreshInstrumentChoices();
}

void MainComponent::startLibraryScan (bool force, bool showInStatus)
{
    instruments->startLibraryScan (force, showInStatus);
}

void MainComponent::instrumentsLoaded (const juce::String& json)
{
    instruments->instrumentsLoaded (json);
}

//==============================================================================
void MainComponent::expansionListReceived (const juce::String& json)
{
    instruments->expansionListReceived (json);
}

void MainComponent::expansionInstrumentsReceived (const juce::String& json)
{
    instruments->expansionInstrumentsReceived (json);
}

void MainComponent::expansionResolveReceived (const juce::String& json)
{
    instruments->expansionResolveReceived (json);
}

//==============================================================================
void MainComponent::openTrackPluginEditor (int trackIndex)
{
    instruments->openTrackPluginEditor (trackIndex);
}

void MainComponent::closeTrackPluginEditor (int trackIndex, bool storeState)
{
    instruments->closeTrackPluginEditor (trackIndex, storeState);
}

void MainComponent::storeTrackPluginState (int trackIndex)
{
    instruments->storeTrackPluginState (trackIndex);
}

void MainComponent::storePluginStatesInProject()
{
    instruments->storePluginStatesInProject();
}

void MainComponent::scanVst3Requested()
{
    instruments->scanVst3Requested();
}

void MainComponent::vst3ScanProgress (const juce::String& name, float fraction)
{
    instruments->vst3ScanProgress (name, fraction);
}

void MainComponent::vst3ScanFinished (int count)
{
    instruments->vst3ScanFinished (count);
}

void MainComponent::syncVst3PluginsToCatalog (bool save)
{
    instruments->syncVst3PluginsToCatalog (save);
}

void MainComponent::registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    instruments->registerVst3InstrumentsWithBackend (plugins);
}

void MainComponent::importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary)
{
    instruments->importFolderIntoBackendCatalog (folder, copyIntoLibrary);
}
