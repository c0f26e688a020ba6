/*
 * Turns a chosen folder into catalogue entries and brings the panel's view and status line up to
 * date. A folder passes through folderChosen into packScan and comes back in packScanFinished;
 * re-reading known folders goes through startReindex and reindexFinished instead. Both routes
 * share the one packScan job, so each tests isRunning before it starts work. Results reach the
 * panel through callbacks guarded by a SafePointer, because the panel may be gone by then. Without
 * a catalogue nothing is scanned here, and the folder is merely handed on to the listeners.
 */
#include "ui/library/ExpansionBrowserPanel.h"

#include "library/PackLibraryCopy.h"
#include "util/ThreadChecks.h"

void ExpansionBrowserPanel::chooseFolder (FolderAction action)
{
    chooser = std::make_shared<juce::FileChooser> (action == FolderAction::import
                                                       ? "Select Expansion Pack Folder (deep nested folders are discovered automatically)"
                                                       : "Select Expansions Directory to Scan",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), juce::String(),
                                                   true);

    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    // launchAsync returns at once, so the chooser has to outlive this method. The copy held by the
    // callback keeps it alive even if the member is replaced while the dialog is open.
    auto keptChooser = chooser;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis, keptChooser, action] (const juce::FileChooser& done)
                          {
                              // A dismissed dialog arrives here as an empty result list, which
                              // must be ruled out before the first result is read.
                              if (safeThis == nullptr || done.getResults().isEmpty())
                                  return;
                              safeThis->folderChosen (action, done.getResults().getReference (0));
                          });
}

void ExpansionBrowserPanel::importChosenFolder (const juce::File& folder) { folderChosen (FolderAction::import, folder); }

void ExpansionBrowserPanel::scanChosenFolder (const juce::File& folder) { folderChosen (FolderAction::scan, folder); }

void ExpansionBrowserPanel::folderChosen (FolderAction action, const juce::File& folder)
{
    const bool copy = copyToggle.getToggleState();
    const auto path = folder.getFullPathName();
    const auto name = folder.getFileName();

    // With no catalogue there is no scan whose result could be awaited, so the listeners are told
    // straight away. The copy flag passed on here is what the user asked for; packScanFinished
    // passes on what was really done.
    if (catalog == nullptr)
    {
        setStatus ((action == FolderAction::import ? "Importing expansion from " : "Scanning expansions in ") + name + "...", false);
        listeners.call ([&] (Listener& l) { l.packFolderIndexed (path, copy); });
        if (action == FolderAction::import)
            listeners.call ([&] (Listener& l) { l.importExpansion (path); });
        else
            listeners.call ([&] (Listener& l) { l.scanExpansions (path); });
        return;
    }

    if (packScan.isRunning())
    {
        setStatus ("A pack folder is still being scanned; wait for it or press Cancel.");
        return;
    }

    // A path that is not a directory skips the job but takes the normal ending with no outcomes:
    // the count stays 0 and the listeners still hear of the folder.
    if (! folder.isDirectory())
    {
        packScanFinished (action, folder, copy, {}, false);
        return;
    }

    PackScanJob::Task task;
    task.folder = folder;
    task.packName = hxv::packNameForFolder (folder);
    task.copyIntoLibrary = copy;
    task.libraryDir = libraryFolder;

    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    const bool started = packScan.start ({ task }, [safeThis, action, folder, copy] (std::vector<PackScanJob::Outcome> outcomes, bool cancelled)
    {
        if (safeThis != nullptr)
            safeThis->packScanFinished (action, folder, copy, std::move (outcomes), cancelled);
    });

    if (! started)
    {
        setStatus ("Could not start scanning " + name + ".");
        return;
    }

    scanningFolderName = name;
    cancelScanButton.setVisible (true);
    resized();
    // Called directly so that the progress text appears now and not at the first tick 100 ms
    // later. It needs the folder name set above and a job already running.
    timerCallback();
    startTimer (100);
}

void ExpansionBrowserPanel::timerCallback()
{
    // A tick that comes after the job has ended must not write progress text over the final
    // status.
    if (! packScan.isRunning())
        return;

    statusLine.setText ("Scanning " + scanningFolderName + "... " + juce::String (packScan.getFilesSeen()) + " files looked at",
                        juce::dontSendNotification);
}

// This just asks the job to stop. The button and timer are put back when the job's callback
// reaches packScanFinished with cancelled set; a cancelled re-read ends in reindexFinished, which
// drops its results.
void ExpansionBrowserPanel::cancelPackScan()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (packScan.isRunning())
        packScan.cancel();
}

void ExpansionBrowserPanel::packScanFinished (FolderAction action, const juce::File& folder, bool copyRequested,
                                              std::vector<PackScanJob::Outcome> outcomes, bool cancelled)
{
    // Undone before any early return, so that a cancelled scan also takes the panel out of its
    // scanning state.
    stopTimer();
    cancelScanButton.setVisible (false);
    resized();

    const auto path = folder.getFullPathName();
    const auto name = folder.getFileName();

    if (cancelled)
    {
        setStatus ("Scan of " + name + " cancelled; the catalog is unchanged.");
        return;
    }

    if (catalog == nullptr)
        return;

    int count = 0;
    bool copied = false;

    // folderChosen queues a single task, so there is at most one outcome to apply.
    if (! outcomes.empty())
    {
        auto& outcome = outcomes.front();
        copied = outcome.copiedToLibrary;
        count = catalog->applyPackScan (outcome.indexedFolder, outcome.packName, copied, outcome.fingerprint,
                                        std::move (outcome.items));
    }

    saveCatalog();
    packFilterId = action == FolderAction::import ? "pack:" + name : juce::String ("__all__");
    refreshCatalogView();

    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    listeners.call ([&] (Listener& l) { l.packFolderIndexed (path, copied); });
    if (action == FolderAction::import)
        listeners.call ([&] (Listener& l) { l.importExpansion (path); });
    else
        listeners.call ([&] (Listener& l) { l.scanExpansions (path); });

    // Set after the owner's answers, which refresh this view and with it the status line. The
    // suffix tells what really happened: a failed copy was indexed where it lies.
    if (safeThis == nullptr)
        return;
    // The request is tested before the result: with the toggle off, 12 instruments from a folder
    // Keys read "Imported 12 instruments from Keys (zero-copy)."
    const auto suffix = ! copyRequested ? juce::String (" (zero-copy).")
                        : copied        ? juce::String (" (copied to Orvane Library).")
                                        : juce::String (" (copy into Orvane Library failed - indexed in place).");
    setStatus ((action == FolderAction::import ? "Imported " : "Scanned ") + juce::String (count) + " instruments from " + name
               + suffix);
}

namespace
{
// The first source with this name wins, and null means there is none. The caller reads the result
// before applyPackScan can alter the list.
const hxv::InstrumentCatalogSource* findSourceFor (const hxv::InstrumentCatalog& catalog, const juce::String& packName)
{
    for (const auto& source : catalog.getSources())
        if (source.pack_name == packName)
            return &source;

    return nullptr;
}

// Must use the same path test as startReindex, since refreshClicked relies on it to tell whether
// there will be any folder to read.
bool hasPackFolders (const hxv::InstrumentCatalog& catalog)
{
    for (const auto& source : catalog.getSources())
        if (juce::File::isAbsolutePath (source.root_path))
            return true;

    return false;
}
} // namespace

// False means that no job was started. True can also mean that there were no folders to read and
// the ending was run directly. The flag also marks a refresh asked for by the user: it forces a
// full read, saves changes and reports in the status line, while false does none of these.
bool ExpansionBrowserPanel::startReindex (bool saveWhenChanged)
{
    if (catalog == nullptr || packScan.isRunning())
        return false;

    std::vector<PackScanJob::Task> tasks;
    for (const auto& source : catalog->getSources())
    {
        if (! juce::File::isAbsolutePath (source.root_path))
            continue;

        tasks.push_back (PackScanJob::reindexTask (source));
        // The user's Refresh reads every folder again: a rename can leave the folder's newest time
        // and file count as they were, which is all the quiet start-up check compares.
        tasks.back().onlyWhenChanged = ! saveWhenChanged;
    }

    if (tasks.empty())
    {
        // Passing false for save reduces this call to a redraw of the view, leaving the status
        // line alone.
        reindexFinished (false, {}, false);

        // "Up to date" would claim a check that never ran.
        if (saveWhenChanged)
            setStatus ("No pack folders to refresh yet - import a pack or scan a folder first.");

        return true;
    }

    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    return packScan.start (std::move (tasks), [safeThis, saveWhenChanged] (std::vector<PackScanJob::Outcome> outcomes, bool cancelled)
    {
        if (safeThis != nullptr)
            safeThis->reindexFinished (saveWhenChanged, std::move (outcomes), cancelled);
    });
}

// Applies the outcomes that differ from the catalogue. A cancelled run is dropped whole, including
// folders that were already read.
void ExpansionBrowserPanel::reindexFinished (bool save, std::vector<PackScanJob::Outcome> outcomes, bool cancelled)
{
    if (catalog == nullptr || cancelled)
        return;

    // The files of a pack as the catalogue lists them, to tell a folder read again from one that changed.
    const auto listedFiles = [this] (const juce::String& packName)
    {
        juce::StringArray paths;
        for (const auto& item : catalog->getItems())
            if (item.pack_name == packName)
                paths.add (item.path);
        paths.sort (false);
        return paths;
    };

    int changed = 0;
    for (auto& outcome : outcomes)
    {
        // An outcome that was not scanned carries no fresh file list, so the pack's present
        // entries stay as they are.
        if (! outcome.scanned)
            continue;

        juce::StringArray found;
        for (const auto& item : outcome.items)
            found.add (item.path);
        found.sort (false);

        // Both lists are sorted, so a different listing order is no change. Equal paths are not
        // enough: overwriting one of three files keeps all three paths but moves the newest
        // modification time, and the pack is then applied and counted.
        if (found == listedFiles (outcome.packName))
        {
            const auto* source = findSourceFor (*catalog, outcome.packName);
            if (source != nullptr && source->dir_mtime_ns == outcome.fingerprint.newestModificationNs
                && source->file_count == outcome.fingerprint.fileCount)
                continue;
        }

        catalog->applyPackScan (outcome.indexedFolder, outcome.packName, outcome.copiedToLibrary, outcome.fingerprint,
                                std::move (outcome.items));
        ++changed;
    }

    if (changed > 0 && save)
        saveCatalog();

    refreshCatalogView();

    if (save)
        setStatus (changed > 0 ? "Refreshed " + juce::String (changed) + " modified source folder(s)."
                               : juce::String ("Catalog up to date (all source folders unchanged)."));
}

void ExpansionBrowserPanel::refreshClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog != nullptr)
    {
        // Nothing to read again, and the list's answer would only put its own count over this.
        if (! hasPackFolders (*catalog))
        {
            setStatus ("No pack folders to refresh yet - import a pack or scan a folder first.");
            return;
        }

        if (! startReindex (true))
            setStatus ("A pack folder is still being scanned; wait for it or press Cancel.");
    }
    else
    {
        setStatus ("Refreshing expansion list...");
    }

    listeners.call ([] (Listener& l) { l.requestExpansionList(); });
}

void ExpansionBrowserPanel::reloadAll()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog != nullptr)
    {
        // The result is ignored on purpose: if a job is already running, the view is still redrawn
        // from the entries at hand.
        startReindex (false);
        refreshCatalogView();
    }

    listeners.call ([] (Listener& l) { l.requestExpansionList(); });
}
