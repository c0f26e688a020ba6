/*
 * Loads the instrument catalogue once, then indexes pack folders on a worker thread and applies
 * the results on the message thread. loadOnce chooses the folders, startScan runs them, and
 * scanFinished joins the worker, stores the scanned packs and refreshes the choices. An atomic
 * flag cancels the worker, while a shared token tells a queued result that the loader is gone.
 * Meanwhile a timer shows the file count in the status line and gives way when other text appears
 * there.
 */
#include "main/instruments/InstrumentCatalogueLoader.h"

#include "library/PackLibraryCopy.h"

namespace
{
juce::File levelsUp (juce::File folder, int levels)
{
    for (int i = 0; i < levels; ++i)
        folder = folder.getParentDirectory();

    return folder;
}

void addUnique (juce::Array<juce::File>& list, const juce::File& folder)
{
    if (folder != juce::File() && ! list.contains (folder))
        list.add (folder);
}
} // namespace

InstrumentCatalogueLoader::InstrumentCatalogueLoader (Services& s) : services (s) {}

InstrumentCatalogueLoader::~InstrumentCatalogueLoader()
{
    // Queued callbacks share this token and test it before touching a member, so it is cleared
    // before the members are destroyed.
    alive->store (false);
    stop();
}

void InstrumentCatalogueLoader::stop()
{
    // Set before the join, which would otherwise wait for the whole scan; the join still blocks
    // until the worker notices.
    cancelRequested.store (true);

    if (scanThread.joinable())
        scanThread.join();

    // A result still on its way to the message thread is dropped there. The status line is left
    // alone: stop comes while the window closes.
    scanRunning.store (false);
    stopTimer();
    progressShown = false;
}

juce::Array<juce::File> InstrumentCatalogueLoader::firstStartCandidates()
{
    juce::Array<juce::File> candidates;

    for (const auto& path : services.getLastInstrumentFolders())
        if (const auto trimmed = path.trim(); juce::File::isAbsolutePath (trimmed) && juce::File (trimmed).isDirectory())
            addUnique (candidates, juce::File (trimmed));

    const auto executableFolder = services.getExecutableFolder();

    if (executableFolder != juce::File())
    {
        // From /p/build/a/b/c, four levels up gives /p/expansions and five give /expansions.
        // Neither has to exist; loadOnce tests that.
        addUnique (candidates, levelsUp (executableFolder, 4).getChildFile ("expansions"));
        addUnique (candidates, levelsUp (executableFolder, 5).getChildFile ("expansions"));
    }

    return candidates;
}

juce::String InstrumentCatalogueLoader::loadOnce()
{
    if (loaded)
        return {};

    // Set before the work, so a load that fails is not tried again and later calls return an empty
    // string.
    loaded = true;
    // The order matters: the sync writes the host's plug-ins into the catalogue, so both must be
    // loaded first.
    const auto catalogueProblem = services.loadCatalogue();
    pluginListProblem = services.loadKnownPlugins();
    services.syncPluginInstrumentsToCatalogue();

    // An unreadable catalogue file is what the user must hear of; no count replaces it.
    reportCount = catalogueProblem.isEmpty();
    const auto sources = services.getSources();

    if (sources.empty())
    {
        services.refreshInstrumentChoices();

        // Only the first candidate that exists is scanned, both as a pack and as an expansion
        // folder; the break ends the search.
        for (const auto& candidate : firstStartCandidates())
        {
            if (! candidate.isDirectory())
                continue;

            PackScanJob::Task task;
            task.folder = candidate;
            task.packName = hxv::packNameForFolder (candidate);
            startScan ({ task }, { candidate }, true);
            break;
        }

        return catalogueProblem;
    }

    services.refreshInstrumentChoices();

    std::vector<PackScanJob::Task> tasks;
    juce::Array<juce::File> folders;

    for (const auto& source : sources)
    {
        // A source whose folder is absent now, such as on an unplugged drive, is skipped; nothing
        // here removes its items.
        if (! juce::File::isAbsolutePath (source.root_path) || ! juce::File (source.root_path).isDirectory())
            continue;

        tasks.push_back (PackScanJob::reindexTask (source));
        addUnique (folders, tasks.back().folder);
    }

    // Presets already in the expansion index make the folder scan needless; the pack tasks still
    // run.
    if (services.countExpansionPresets() > 0)
        folders.clear();

    if (! tasks.empty())
        startScan (std::move (tasks), std::move (folders), false);

    return catalogueProblem;
}

void InstrumentCatalogueLoader::startScan (std::vector<PackScanJob::Task> tasks, juce::Array<juce::File> expansionFolders,
                                           bool firstStart)
{
    // The old worker must be joined before the flag is reset, or it could miss its cancellation.
    // Assigning to a thread that is still joinable would also end the process.
    stop();
    cancelRequested.store (false);
    filesSeen.store (0);
    scanRunning.store (true);
    progressShown = false;
    startTimer (progressIntervalMs);

    scanThread = std::thread ([this, tasks = std::move (tasks), expansionFolders, firstStart, token = alive]
    {
        const hxv::FolderWalkControl control { &cancelRequested, &filesSeen };
        auto outcomes = PackScanJob::run (tasks, control);

        for (const auto& folder : expansionFolders)
        {
            if (control.cancelled())
                break;

            // Runs on the worker thread, unlike the other service calls here, so an implementation
            // has to allow for that.
            services.scanExpansionsFolder (folder);
        }

        if (control.cancelled())
            return;

        juce::MessageManager::callAsync ([this, token, firstStart, outcomes = std::move (outcomes)]() mutable
        {
            // The token comes first because the members after it may no longer exist once it is
            // false.
            if (token->load() && ! cancelRequested.load() && scanRunning.load())
                scanFinished (std::move (outcomes), firstStart);
        });
    });
}

void InstrumentCatalogueLoader::scanFinished (std::vector<PackScanJob::Outcome> outcomes, bool firstStart)
{
    if (scanThread.joinable())
        scanThread.join();

    scanRunning.store (false);
    // Done before the count is shown below, since restoring the earlier status afterwards would
    // overwrite it.
    endProgress();

    int changed = 0;

    for (auto& outcome : outcomes)
    {
        if (! outcome.scanned)
            continue;

        services.applyPackScan (outcome.indexedFolder, outcome.packName, outcome.copiedToLibrary, outcome.fingerprint,
                                std::move (outcome.items));
        ++changed;
    }

    // One save covers all the packs, and a scan that applied nothing leaves the file untouched.
    if (changed > 0)
        services.saveCatalogue();

    services.refreshInstrumentChoices();

    if (firstStart && reportCount)
        if (const int count = services.countExpansionPresets(); count > 0)
            services.setStatusText ("Loaded " + juce::String (count) + " expansion instruments");
}

juce::String InstrumentCatalogueLoader::progressText() const
{
    return "Indexing instrument packs... " + juce::String (getFilesSeen()) + " files looked at";
}

void InstrumentCatalogueLoader::timerCallback()
{
    if (! scanRunning.load())
    {
        stopTimer();
        return;
    }

    // The status line is recognised as ours by its text. Once it differs, the count stays away for
    // the rest of this scan, as the timer is stopped.
    if (progressShown && services.getStatusText() != lastProgressText)
    {
        // Something else has the status line now; the count gives way.
        progressShown = false;
        stopTimer();
        return;
    }

    // Saved on the first tick only; later the line holds the progress text itself, and restoring
    // that would leave it standing.
    if (! progressShown)
        statusBeforeProgress = services.getStatusText();

    progressShown = true;
    lastProgressText = progressText();
    services.setStatusText (lastProgressText);
}

void InstrumentCatalogueLoader::endProgress()
{
    stopTimer();

    // The earlier text returns only if the last progress text is still showing, so a newer message
    // is kept.
    if (progressShown && services.getStatusText() == lastProgressText)
        services.setStatusText (statusBeforeProgress);

    progressShown = false;
}
