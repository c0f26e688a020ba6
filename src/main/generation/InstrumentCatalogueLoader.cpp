/*
 * Brings the instrument catalogue up once and makes sure the expansion index has content. With no
 * known sources it adopts the first usable candidate folder on the calling thread; with known
 * sources it re-indexes them and, if the index is still empty, scans their folders on a worker
 * thread. The worker and its owner share two atomic flags for stopping and progress, and a
 * separate shared flag tells a queued refresh whether the owner still exists.
 */
#include "main/generation/InstrumentCatalogueLoader.h"

namespace
{
// Going up from the root folder stays at the root, so too many levels do no harm.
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
    // Cleared before the join, so a refresh the worker has already queued finds the flag false and
    // leaves the destroyed object alone.
    alive->store (false);
    stop();
}

void InstrumentCatalogueLoader::stop()
{
    stopRequested.store (true);

    if (scanThread.joinable())
        scanThread.join();
}

juce::Array<juce::File> InstrumentCatalogueLoader::firstStartCandidates()
{
    juce::Array<juce::File> candidates;

    // The absolute-path test comes first because juce::File expects a full path; blank and
    // relative entries are dropped.
    for (const auto& path : services.getLastInstrumentFolders())
        if (const auto trimmed = path.trim(); juce::File::isAbsolutePath (trimmed) && juce::File (trimmed).isDirectory())
            addUnique (candidates, juce::File (trimmed));

    const auto executableFolder = services.getExecutableFolder();

    if (executableFolder != juce::File())
    {
        // From "/work/app/build/x/y/bin", four levels up gives "/work/app/expansions" and five
        // gives "/work/expansions". Remembered folders were added earlier and so take precedence.
        addUnique (candidates, levelsUp (executableFolder, 4).getChildFile ("expansions"));
        addUnique (candidates, levelsUp (executableFolder, 5).getChildFile ("expansions"));
    }

    return candidates;
}

juce::String InstrumentCatalogueLoader::loadOnce()
{
    if (loaded)
        return {};

    // Set before the work starts, so a call made again from within one of the services returns at
    // once.
    loaded = true;
    const auto catalogueProblem = services.loadCatalogue();
    services.loadKnownPlugins();
    services.syncPluginInstrumentsToCatalogue();

    juce::String status;
    const auto sources = services.getSourceFolders();

    if (sources.isEmpty())
    {
        for (const auto& candidate : firstStartCandidates())
        {
            if (! candidate.isDirectory())
                continue;

            services.scanExpansionsFolder (candidate);
            services.addPackFolder (candidate);
            services.saveCatalogue();

            if (const int count = services.countExpansionPresets(); count > 0)
                status = "Loaded " + juce::String (count) + " expansion instruments";

            // Only the first existing candidate is adopted, even when it yields no presets.
            break;
        }

        services.refreshInstrumentChoices();
        return catalogueProblem.isNotEmpty() ? catalogueProblem : status;
    }

    if (services.reindexChangedSources() > 0)
        services.saveCatalogue();

    services.refreshInstrumentChoices();

    juce::Array<juce::File> folders;

    for (const auto& folder : sources)
        if (folder.isDirectory())
            addUnique (folders, folder);

    // A filled index needs no scan. Sources whose folder is missing at the moment were left out
    // above.
    if (! folders.isEmpty() && services.countExpansionPresets() == 0)
        startScan (std::move (folders));

    return catalogueProblem.isNotEmpty() ? catalogueProblem : status;
}

void InstrumentCatalogueLoader::startScan (juce::Array<juce::File> folders)
{
    // The old worker must be joined first, since assigning to a std::thread that is still joinable
    // ends the program. The stop flag is cleared only afterwards, or the old scan could miss its
    // request.
    stop();
    stopRequested.store (false);
    scanRunning.store (true);

    // The worker owns copies of the folder list and of the shared flag, so neither depends on the
    // caller's variables.
    scanThread = std::thread ([this, folders, token = alive]
    {
        for (const auto& folder : folders)
        {
            if (stopRequested.load())
                break;

            services.scanExpansionsFolder (folder);
        }

        // A scan that was asked to stop queues no refresh. A finished one passes it to the message
        // thread.
        const bool finished = ! stopRequested.load();
        scanRunning.store (false);

        if (finished)
            juce::MessageManager::callAsync ([this, token]
            {
                if (token->load())
                    services.refreshInstrumentChoices();
            });
    });
}
