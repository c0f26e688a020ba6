/*
 * Runs the instrument library: its window, its scans, and the way from a chosen file to a track. A
 * scan starts in startLibraryScan, is sent to the backend by instrumentScanRequested and ends in
 * instrumentsLoaded or instrumentScanFailed, with libraryScanQuiet carrying along whether the
 * status line may speak. Listings are parsed on their own thread and swapped in on the message
 * thread. The resulting choices are merged with the catalogue's to fill the track choosers.
 */
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "library/InstrumentCatalog.h"
#include "main/BackendLink.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/CatalogueChoiceEntries.h"
#include "main/instruments/ExpansionPresetChoices.h"
#include "main/instruments/InstrumentFolders.h"
#include "main/instruments/InstrumentLibraryChoices.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/Json.h"

#include <set>
#include <thread>

namespace IDs = Project::IDs;

// The library loads onto the mixer's strip, which need not be the track the arrangement shows
// selected, so every load message names the track the user knows.
juce::String InstrumentsArea::trackLabel (int trackIndex) const
{
    // Labels count from one, so index 2 named "Bass" reads "Track 3: Bass". An index without a
    // track has an empty name and gives the number alone.
    const auto name =
        appState.getProjectState().getTracks().getTrack (trackIndex)[IDs::name].toString().trim();
    return "Track " + juce::String (trackIndex + 1) + (name.isNotEmpty() ? ": " + name : juce::String());
}

// The catalogue's display name comes first, then the file name for ids that hold an absolute path.
// An unlisted preset id such as "analog:warm_analog_pad" has no path after the colon and ends as
// plain "instrument".
juce::String InstrumentsArea::shownInstrumentName (const juce::String& instrumentId) const
{
    const auto id = instrumentId.trim();

    if (const auto* item = audioEngine.getInstruments().getInstrumentCatalog().findItem (id); item != nullptr && item->display_name.isNotEmpty())
        return item->display_name;

    // File-backed kinds ("xpm:/path/Rhodes.xpm") are known by their file.
    if (const auto path = id.fromFirstOccurrenceOf (":", false, false).trim(); juce::File::isAbsolutePath (path))
        return juce::File (path).getFileName();

    return "instrument";
}

void InstrumentsArea::openInstrumentLibraryWindow()
{
    // The window is made on first use and kept, so opening it again presents the same one.
    if (instrumentLibraryWindow == nullptr)
        instrumentLibraryWindow = std::make_unique<FloatingToolWindow> ("Instrument Library", juce::Colour (0xff1e1e1e),
                                                                         panels.instrumentBrowser);

    if (auto* window = dynamic_cast<FloatingToolWindow*> (instrumentLibraryWindow.get()))
        window->present (860, 640, &frame.getFrameComponent());

    // Only an empty library with no scan running is filled here; reopening a filled one does not
    // scan again. The user opened the window, so this scan may write to the status line.
    if (! panels.instrumentBrowser->isScanning() && panels.instrumentBrowser->isLibraryEmpty())
        startLibraryScan (false, true);
}

// Prefers the workspace's selected track, then the first MIDI track, then a newly added one. With
// audio tracks at 0 and 1 and a MIDI track at 2, selecting 1 gives 2. The result is -1 only when
// no track could be added, and callers must check for it.
int InstrumentsArea::trackForChosenInstrument()
{
    auto& project = appState.getProjectState();
    int trackIndex = panels.workspace != nullptr ? panels.workspace->getSelectedTrackIndex() : 0;
    if (!project.getTracks().getTrack (trackIndex).isValid()
        || Project::isAudioTrack (project.getTracks().getTrack (trackIndex)))
    {
        trackIndex = -1;
        // The track list has no count here: the walk ends at the first index without a valid
        // track, or as soon as a MIDI track is found.
        for (int i = 0; project.getTracks().getTrack (i).isValid() && trackIndex < 0; ++i)
            if (! Project::isAudioTrack (project.getTracks().getTrack (i)))
                trackIndex = i;
    }

    if (trackIndex < 0)
    {
        const auto added = project.getTracks().addMidiTrack ({}, {}, true);
        if (! added.isValid())
            return -1;
        trackIndex = (int) added[IDs::index];
    }

    return trackIndex;
}

// Sends a library entry to the route for its kind: sfz and sf2 as instrument files, xpm as an
// instrument id, and the rest as a single sample if it can be read. The file, the track and the
// slot are all checked before anything is written to the project.
void InstrumentsArea::instrumentChosen (const SampleLibraryEntry& entry)
{
    frame.setStatusText ("Selected: " + entry.displayName);

    // juce::File expects an absolute path, so a relative one becomes an empty File, which does not
    // exist and takes the same "not found" exit.
    const juce::File file (juce::File::isAbsolutePath (entry.absolutePath) ? entry.absolutePath : juce::String());
    if (! file.existsAsFile())
    {
        frame.setStatusText ("File not found: " + juce::File::createFileWithoutCheckingPath (entry.absolutePath).getFileName());
        return;
    }

    // The mixer's selected strip, or the first MIDI track when that strip is an audio track.
    auto& project = appState.getProjectState();
    // A negative selection, or no mixer at all, counts as the first strip.
    int trackIndex = panels.mixer != nullptr ? juce::jmax (0, panels.mixer->getSelectedIndex()) : 0;

    if (project.getTracks().isAudioTrackIndex (trackIndex))
    {
        trackIndex = -1;

        for (const auto& track : project.getTree().getChildWithName (IDs::MIXER))
            if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track))
            {
                trackIndex = track.getProperty (IDs::index, 0);
                break;
            }

        // With audio tracks only, nothing is loaded; unlike trackForChosenInstrument, this path
        // adds no track.
        if (trackIndex < 0)
            return;
    }

    const int slotIndex = getTrackMidiChannel (project, trackIndex);

    // A channel from project data makes slots only up to the highest one the engine keeps.
    if (slotIndex < 0 || slotIndex > highestTrackSlot)
    {
        frame.setStatusText ("Failed to load sample");
        return;
    }

    // Instruments load as their kind does from a track's own menu, off the message thread.
    if (file.hasFileExtension ("sfz;sf2"))
    {
        // The track is created if the index has none yet, so the load has a track to write its
        // choice to.
        project.getTracks().getOrCreateTrack (trackIndex);
        instrumentFileChosen (trackIndex, file, file.hasFileExtension ("sf2"));
        return;
    }

    if (file.hasFileExtension ("xpm"))
    {
        project.getTracks().getOrCreateTrack (trackIndex);
        trackInstrumentChangeRequested (trackIndex, "xpm:" + file.getFullPathName());
        return;
    }

    // Tested before the path is written, so an unreadable file leaves the track's present
    // instrument alone.
    if (! isReadableSample (file))
    {
        frame.setStatusText ("Failed to load sample");
        return;
    }

    // The choice and its file are one step; the slot reads the sample the track then names.
    const Project::InstrumentChangeStep step (project.getInstruments(), trackIndex);
    {
        // The inner block limits the guard to the path write. It has its former value again before
        // trackInstrumentChangeRequested runs, while the step object above lasts to the end of the
        // method and spans both.
        const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
        project.getTracks()
            .getOrCreateTrack (trackIndex)
            .setProperty (IDs::path, file.getFullPathName(), nullptr);
    }

    // Stored before the change is requested, so the library's name for the sample is there for
    // whatever the request sets off.
    if (entry.displayName.isNotEmpty())
        samplePickNames[trackIndex] = entry.displayName;

    trackInstrumentChangeRequested (trackIndex, "sample:" + file.getFullPathName());
    frame.repaintFrame();
}

// Without force, a running scan is left to finish and its quiet setting is untouched. The flag is
// set before beginScan, so anything the scan calls back finds the setting meant for it.
void InstrumentsArea::startLibraryScan (bool force, bool showInStatus)
{
    if (panels.instrumentBrowser == nullptr || (panels.instrumentBrowser->isScanning() && ! force))
        return;

    libraryScanQuiet = ! showInStatus;
    panels.instrumentBrowser->beginScan (force);
}

void InstrumentsArea::instrumentScanFailed (const juce::String& message)
{
    // The quiet setting belongs to the scan that just failed and must not silence the next one.
    libraryScanQuiet = false;

    if (panels.instrumentBrowser != nullptr)
        panels.instrumentBrowser->onScanFailed (message);
}

void InstrumentsArea::backendLinkChanged (bool up)
{
    if (! up || backend.getBridge() == nullptr)
        return;

    // The library asks for its listing once the link is up; the link keeps the status line.
    auto* library = panels.instrumentBrowser;

    // A reconnect does not rescan a filled library, and the scan it does start is a quiet one.
    if (library != nullptr && ! library->isScanning() && library->isLibraryEmpty())
        startLibraryScan (false, false);
}

// Collects the folders and passes them to the backend if it can be reached. Having no folder is
// checked before the link, so an offline user learns about the missing folder instead of the
// connection.
void InstrumentsArea::instrumentScanRequested()
{
    const auto folders = instrumentfolders::scanFolders (
        appState.getLastInstrumentPath(),
        { juce::File::getCurrentWorkingDirectory(),
          juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory() });

    // Nothing to scan: the library says so and offers Add Folder, whatever the link.
    if (folders.isEmpty())
    {
        if (! libraryScanQuiet)
            frame.setStatusText ("No instrument folder is set - add one in the Instrument Library");

        libraryScanQuiet = false;
        panels.instrumentBrowser->showNoFolderSet();
        return;
    }

    // A background scan only waits for the link; one the user asked for also says so and reconnects.
    const bool linkUp = frame.isBackendConnected() && backend.getBridge() != nullptr;

    // The order of the test matters: with the link down, a quiet scan fails at once and never
    // reaches ensureBackendConnected, while a scan the user asked for tries to connect and goes on
    // if that works.
    if (! linkUp && (libraryScanQuiet || ! areas.generation->ensureBackendConnected ("Request instruments")))
    {
        instrumentScanFailed ("Backend offline - waiting for server connection...");
        return;
    }

    backend.getBridge()->loadInstruments (folders, {});
}

// Adds a folder to the remembered path, the expansion index and the catalogue, then refreshes the
// choices last so that they include it. Unlike packFolderIndexed, it scans on the calling thread,
// which waits for a large folder.
void InstrumentsArea::instrumentFolderAdded (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    appState.setLastInstrumentPath (instrumentfolders::withFolder (appState.getLastInstrumentPath(), folder, true));

    audioEngine.getInstruments().scanExpansionsFolder (folder);
    auto& catalog = audioEngine.getInstruments().getInstrumentCatalog();
    // The backend's catalogue is told only when the local one reports the folder as added; the
    // save below happens either way.
    if (catalog.addPackFolder (folder, false, hxv::getInstrumentLibraryDir()))
        importFolderIntoBackendCatalog (folder, false);
    if (const auto file = hxv::getInstrumentCatalogFile(); ! catalog.save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());

    refreshInstrumentChoices();
    frame.setStatusText ("Added instrument folder: " + folder.getFileName());
}

void InstrumentsArea::instrumentsLoaded (const juce::String& json)
{
    // The setting is read and cleared on arrival and then travels with this listing, so a scan
    // started during the parsing can have its own.
    const bool showInStatus = ! libraryScanQuiet;
    libraryScanQuiet = false;
    // The number marks the newest listing. If listing 4 arrives while 3 is still being parsed, 3
    // finds the counter at 4 and is dropped, whichever thread finishes first.
    const int listingNumber = ++libraryListingsRead;

    // Every listed file is looked for on disk and every entry gets its search key, so the listing
    // is read off the message thread, which then only swaps it in.
    std::thread ([json, showInStatus, listingNumber, weakThis = juce::WeakReference<InstrumentsArea> (this)]
                 {
                     const auto parsed = util::parseJson (json);
                     // The shared pointer lets the callback carry the listing to the message
                     // thread without copying its contents.
                     auto listing = std::make_shared<InstrumentBrowserPanel::ScanListing> (
                         InstrumentBrowserPanel::readScanResult (parsed));
                     auto choices = parseInstrumentLibraryChoices (parsed);
                     juce::MessageManager::callAsync (
                         [weakThis, showInStatus, listingNumber, listing, choices = std::move (choices)]() mutable
                         {
                             // Both tests run on the message thread: the object may be gone, or a
                             // newer listing may have arrived. A dropped listing writes no status
                             // either.
                             if (weakThis == nullptr || weakThis->libraryListingsRead != listingNumber)
                                 return;

                             weakThis->panels.instrumentBrowser->adoptScanResult (std::move (*listing));

                             // Counted before the move below empties the list.
                             const auto count = (int) choices.size();
                             weakThis->trackInstrumentChoices = std::move (choices);
                             weakThis->refreshInstrumentChoices();

                             // A background scan at link-up leaves the status line to the link.
                             if (showInStatus)
                                 weakThis->frame.setStatusText (count == 0 ? juce::String ("Instrument library loaded")
                                                                           : "Instrument library loaded ("
                                                                                 + juce::String (count)
                                                                                 + " track dropdown choices)");
                         });
                 })
        .detach();
}

// Joins the scanned library's choices with the catalogue's. The first entry with an id wins, so
// where both know an instrument, the library's name and category are shown.
std::vector<UI::SharedInstrumentCatalog::Entry> InstrumentsArea::instrumentChooserEntries() const
{
    std::vector<UI::SharedInstrumentCatalog::Entry> entries;
    std::set<juce::String> ids;

    for (const auto& choice : trackInstrumentChoices)
        if (ids.insert (choice.id).second)
            entries.push_back ({ choice.id, choice.displayName, choice.category, choice.pack });

    // The set keeps its own copy of the id before the entry is moved, so later duplicates are
    // still recognised.
    for (auto& entry : catalogueChoiceEntries (audioEngine.getInstruments().getInstrumentCatalog()))
        if (ids.insert (entry.id).second)
            entries.push_back (std::move (entry));

    return entries;
}

// Refreshes the track list, if there is an arrangement view, and the pad deck in either case. The
// catalogue view is left out, for callers whose browser is already up to date.
void InstrumentsArea::refreshInstrumentChoosers()
{
    if (auto* arrangement = panels.workspace != nullptr ? panels.workspace->getArrangementView() : nullptr)
    {
        // The old copies go only once the track list no longer points into them.
        auto presets = ExpansionPresetChoices::fromIndex (audioEngine.getInstruments().getExpansionIndex());
        auto& tracks = arrangement->getTrackList();
        tracks.setInstrumentMap (presets->byCategory());
        expansionChoices = std::move (presets);
        tracks.setExpansionList (instrumentChooserEntries());
    }

    refreshPadDeckInstrumentChoices();
}

void InstrumentsArea::refreshInstrumentChoices()
{
    refreshInstrumentChoosers();

    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->refreshCatalogView();
}

void InstrumentsArea::syncLibraryGenreFilter()
{
    const auto currentGenreId = areas.generation->getCurrentGenreId();

    // "auto" in any letter case means no particular genre, which the browser receives as an empty
    // filter.
    if (panels.instrumentBrowser != nullptr)
        panels.instrumentBrowser->setGenreFilter (currentGenreId.equalsIgnoreCase ("auto") ? juce::String() : currentGenreId.trim());
}
