/*
 * Opens the instrument library and carries a chosen sample to a track. The choice is checked on
 * disk, a MIDI track is found or added for it, and the change then goes through
 * trackInstrumentChangeRequested like other instrument changes. The folders to scan are kept in
 * the app state as one text separated by semicolons, which the scan request and the folder import
 * both split in the same way.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"

namespace IDs = Project::IDs;

void MainComponent::openInstrumentLibraryWindow()
{
    // Built on first use and kept, so later calls bring the same window forward.
    if (instrumentLibraryWindow == nullptr)
        instrumentLibraryWindow = std::make_unique<FloatingToolWindow> ("Instrument Library", juce::Colour (0xff1e1e1e),
                                                                         instrumentBrowser.get());

    if (auto* window = dynamic_cast<FloatingToolWindow*> (instrumentLibraryWindow.get()))
        window->present (860, 640, this);

    // A scan starts by itself only when there is nothing to list and none is running.
    if (! instrumentBrowser->isScanning() && instrumentBrowser->isLibraryEmpty())
        instrumentBrowser->beginScan (false);
}

// Returns the index of a MIDI track, or -1 if none exists and none could be added. With an audio
// track selected at index 0 and a MIDI track at 1, the result is 1.
int MainComponent::trackForChosenInstrument()
{
    auto& project = appState.getProjectState();
    int trackIndex = workspace != nullptr ? workspace->getSelectedTrackIndex() : 0;
    if (! project.getTrack (trackIndex).isValid() || Project::isAudioTrack (project.getTrack (trackIndex)))
    {
        trackIndex = -1;
        // The first invalid track marks the end of the list; the second condition stops the search
        // at the first MIDI track.
        for (int i = 0; project.getTrack (i).isValid() && trackIndex < 0; ++i)
            if (! Project::isAudioTrack (project.getTrack (i)))
                trackIndex = i;
    }

    if (trackIndex < 0)
    {
        // Reached when the project has no MIDI track at all. The index is read back from the new
        // track.
        const auto added = project.addMidiTrack ({}, {}, true);
        if (! added.isValid())
            return -1;
        trackIndex = (int) added[IDs::index];
    }

    return trackIndex;
}

void MainComponent::instrumentChosen (const SampleLibraryEntry& entry)
{
    setStatusText ("Selected: " + entry.displayName);

    // A relative path becomes an empty File, so it ends in the "File not found" branch too.
    const juce::File file (juce::File::isAbsolutePath (entry.absolutePath) ? entry.absolutePath : juce::String());
    if (! file.existsAsFile())
    {
        setStatusText ("File not found: " + juce::File::createFileWithoutCheckingPath (entry.absolutePath).getFileName());
        return;
    }

    // The selected track, or the first MIDI track when that is an audio track.
    const int trackIndex = trackForChosenInstrument();
    if (trackIndex < 0)
        return;

    // The "sample:" prefix marks the id as a file path, as in "sample:/samples/Kick.wav". Indices
    // count from 0, so the status line shows index 2 as Track 3.
    trackInstrumentChangeRequested (trackIndex, "sample:" + file.getFullPathName());
    setStatusText ("Loaded " + entry.displayName + " to Track " + juce::String (trackIndex + 1) + " (Live Mix)");
}

void MainComponent::instrumentScanRequested()
{
    auto* bridge = backend->getBridge();
    if (! backendConnected || bridge == nullptr)
    {
        // The browser is told of the failure, since no answer from the backend will follow.
        instrumentBrowser->onScanFailed ("Backend offline - waiting for server connection...");
        return;
    }

    // " /a ; ;/b" becomes "/a" and "/b": the parts are trimmed first, so that those holding just
    // spaces are then removed as empty.
    auto folders = juce::StringArray::fromTokens (appState.getLastInstrumentPath(), ";", {});
    folders.trim();
    folders.removeEmptyStrings();
    bridge->loadInstruments (folders, {});
}

void MainComponent::instrumentFolderAdded (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    auto folders = juce::StringArray::fromTokens (appState.getLastInstrumentPath(), ";", {});
    folders.trim();
    folders.removeEmptyStrings();

    // Paths on this system are case-sensitive, so only an exact match is the same folder.
    if (! folders.contains (folder.getFullPathName()))
    {
        folders.add (folder.getFullPathName());
        appState.setLastInstrumentPath (folders.joinIntoString (";"));
    }

    // Runs for a folder that was already listed as well, so adding it again rescans it.
    audioEngine.scanExpansionsFolder (folder);
    auto& catalog = audioEngine.getInstrumentCatalog();
    catalog.addPackFolder (folder, false, hxv::getInstrumentLibraryDir());
    // A failed save is logged and no more; the catalog in memory still feeds the refreshed
    // choices.
    if (const auto file = hxv::getInstrumentCatalogFile(); ! catalog.save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());

    refreshInstrumentChoices();
}

// The genre "auto", in any letter case, becomes an empty filter text.
void MainComponent::syncLibraryGenreFilter()
{
    if (instrumentBrowser != nullptr)
        instrumentBrowser->setGenreFilter (currentGenreId.equalsIgnoreCase ("auto") ? juce::String() : currentGenreId.trim());
}
