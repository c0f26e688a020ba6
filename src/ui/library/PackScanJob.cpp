#include "ui/library/PackScanJob.h"

#include "library/PackLibraryCopy.h"

#include <juce_events/juce_events.h>

PackScanJob::PackScanJob() = default;

PackScanJob::~PackScanJob()
{
    alive->store (false);
    cancelFlag.store (true);
}

void PackScanJob::cancel() noexcept { cancelFlag.store (true); }

PackScanJob::Task PackScanJob::reindexTask (const hxv::InstrumentCatalogSource& source)
{
    Task task;
    task.folder = juce::File (source.root_path);
    task.packName = source.pack_name;
    task.copiedToLibrary = source.copied_to_library;
    task.onlyWhenChanged = true;
    task.known = { source.dir_mtime_ns, source.file_count };
    return task;
}

std::vector<PackScanJob::Outcome> PackScanJob::run (const std::vector<Task>& tasks, const hxv::FolderWalkControl& control)
{
    std::vector<Outcome> outcomes;

    for (const auto& task : tasks)
    {
        if (control.cancelled())
            break;

        Outcome outcome;
        outcome.packName = task.packName;
        outcome.indexedFolder = task.folder;
        outcome.copiedToLibrary = task.copiedToLibrary;

        if (task.folder.isDirectory())
        {
            if (task.copyIntoLibrary)
            {
                const auto place = hxv::copyPackIntoLibrary (task.folder, task.packName, task.libraryDir, control);
                outcome.indexedFolder = place.folderToIndex;
                outcome.copiedToLibrary = place.copied;
            }

            outcome.fingerprint = hxv::computeFolderFingerprint (outcome.indexedFolder, control);

            if (! task.onlyWhenChanged || outcome.fingerprint != task.known)
            {
                outcome.items = hxv::scanPackFolder (outcome.indexedFolder, task.packName, control);
                outcome.scanned = true;
            }
        }

        outcomes.push_back (std::move (outcome));
    }

    return outcomes;
}

bool PackScanJob::start (std::vector<Task> tasks, Finished finished)
{
    if (running)
        return false;

    running = true;
    cancelFlag.store (false);
    filesSeen.store (0);

    // The thread only reads the flags through the job while the job lives: the destructor joins it.
    auto* job = this;
    const auto token = alive;
    const bool started = threads.start ([job, token, tasks = std::move (tasks), finished = std::move (finished)]
    {
        const hxv::FolderWalkControl control { &job->cancelFlag, &job->filesSeen };
        auto outcomes = run (tasks, control);

        juce::MessageManager::callAsync ([job, token, finished, outcomes = std::move (outcomes)]() mutable
        {
            if (! token->load())
                return;
            // A cancel pressed after the walk ended but before this ran still counts.
            const bool cancelled = job->cancelFlag.load();
            job->running = false;
            if (finished)
                finished (cancelled ? std::vector<Outcome>() : std::move (outcomes), cancelled);
        });
    });

    if (! started)
        running = false;

    return started;
}
