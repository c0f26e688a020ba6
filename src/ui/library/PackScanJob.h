#pragma once

#include "library/PackFolderScan.h"
#include "util/TaskThreads.h"

#include <functional>
#include <memory>

/** Copies and walks pack folders on a worker thread, so that a large pack never stalls the
    window; the results come back on the message thread, where the caller merges them into the
    catalogue. One run at a time; it can be cancelled, and a cancelled run hands back nothing. */
class PackScanJob
{
public:
    struct Task
    {
        juce::File folder;
        juce::String packName;
        /** Copy the folder into libraryDir first (a failed copy indexes it in place). */
        bool copyIntoLibrary = false;
        juce::File libraryDir;
        /** The folder already is the library copy. */
        bool copiedToLibrary = false;
        /** Only scan when the folder's fingerprint differs from this one. */
        bool onlyWhenChanged = false;
        hxv::FolderFingerprint known;
    };

    /** The task that scans a known source again when its folder changed since it was indexed. */
    static Task reindexTask (const hxv::InstrumentCatalogSource& source);

    struct Outcome
    {
        /** False when the folder was unchanged (or gone) and not scanned. */
        bool scanned = false;
        juce::File indexedFolder;
        juce::String packName;
        bool copiedToLibrary = false;
        hxv::FolderFingerprint fingerprint;
        std::vector<hxv::InstrumentCatalogItem> items;
    };

    /** Called on the message thread once the run ended; cancelled runs give no outcomes. */
    using Finished = std::function<void (std::vector<Outcome> outcomes, bool cancelled)>;

    PackScanJob();
    /** Cancels a run and waits for its thread; its result is never delivered. */
    ~PackScanJob();

    /** False (and nothing starts) while a run is going. */
    bool start (std::vector<Task> tasks, Finished finished);
    void cancel() noexcept;
    bool isRunning() const noexcept { return running; }
    /** Files looked at so far by the current run. */
    int getFilesSeen() const noexcept { return filesSeen.load (std::memory_order_relaxed); }

    /** The walks of one run, on the calling thread; the start-up re-index runs them on its own. */
    static std::vector<Outcome> run (const std::vector<Task>& tasks, const hxv::FolderWalkControl& control);

private:

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::atomic<bool> cancelFlag { false };
    std::atomic<int> filesSeen { 0 };
    bool running = false;
    util::TaskThreads threads; // last, so it joins before the flags above go

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackScanJob)
};
