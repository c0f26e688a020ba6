/*
 * Lets the panels, the backend's callbacks and the rest of the window reach the instruments area
 * through MainComponent, without keeping any state here. The area is used without a null check, so
 * it must exist before the first of these calls. Many of the methods first assert that they run on
 * the message thread; code on another thread has to post its call there. Arguments are passed on
 * unchanged, and answers from the backend arrive as JSON text that the area reads.
 */
#include "main/MainComponent.h"

#include "main/instruments/InstrumentsArea.h"
#include "util/ThreadChecks.h"

// The instruments' entry points: each hands over to the instruments area, which carries it out.

void MainComponent::trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId)
{
    instruments->trackInstrumentChangeRequested (trackIndex, instrumentId);
}

// SFZ and SoundFont files share one chooser in the area; false asks for SFZ here, and true for
// SoundFont in the next method.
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
    // A chosen file changes a track's instrument, and track and interface state belong to the
    // message thread.
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->sfzFileChosen (trackIndex, file);
}

void MainComponent::sf2FileChosen (int trackIndex, const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->sf2FileChosen (trackIndex, file);
}

void MainComponent::ensureTrackSlots (int slot)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->ensureTrackSlots (slot);
}

// When a result is applied, this runs after noteTracksReplaced and before applyResultTrackPresets.
// Keep that order, or the presets would be applied before the instruments are assigned.
void MainComponent::autoAssignTrackInstruments (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->autoAssignTrackInstruments (genre);
}

void MainComponent::applyResultTrackPresets (const juce::String& synthMacrosJson)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->applyResultTrackPresets (synthMacrosJson);
}

// Must come before new instruments are assigned to replaced tracks: loads begun for the old tracks
// could otherwise finish later and land on the new ones.
void MainComponent::noteTracksReplaced()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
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

// backendLinkUp passes false for both flags when it fills an empty library, so that scan is not
// forced and leaves the status line to the link.
void MainComponent::startLibraryScan (bool force, bool showInStatus)
{
    instruments->startLibraryScan (force, showInStatus);
}

// The JSON is passed on unread, so text that is empty or malformed is the area's to handle.
void MainComponent::instrumentsLoaded (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->instrumentsLoaded (json);
}

//==============================================================================
void MainComponent::expansionListReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->expansionListReceived (json);
}

void MainComponent::expansionInstrumentsReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->expansionInstrumentsReceived (json);
}

void MainComponent::expansionResolveReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->expansionResolveReceived (json);
}

//==============================================================================
void MainComponent::openTrackPluginEditor (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->openTrackPluginEditor (trackIndex);
}

// storeState is the caller's choice of whether the plugin's state is stored as its editor closes;
// storeTrackPluginState does the storing by itself, without closing.
void MainComponent::closeTrackPluginEditor (int trackIndex, bool storeState)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->closeTrackPluginEditor (trackIndex, storeState);
}

void MainComponent::storeTrackPluginState (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->storeTrackPluginState (trackIndex);
}

void MainComponent::vst3ScanProgress (const juce::String& name, float fraction)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->vst3ScanProgress (name, fraction);
}

void MainComponent::vst3ScanFinished (int count)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->vst3ScanFinished (count);
}

// The flag is passed on to the area, so the caller decides whether the catalog is saved with this
// sync.
void MainComponent::syncVst3PluginsToCatalog (bool save)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->syncVst3PluginsToCatalog (save);
}

void MainComponent::registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->registerVst3InstrumentsWithBackend (plugins);
}

void MainComponent::importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instruments->importFolderIntoBackendCatalog (folder, copyIntoLibrary);
}
