/*
 * Finds VST3 instruments by having a helper process examine one plug-in file at a time, while a
 * worker thread keeps the caller free. startScan hands a worker the shared state; the worker walks
 * the folders in Shared::scan, and JUCE's directory scanner reaches findPluginTypesFor through the
 * known list's custom scanner. Stopping sets cancelRequested, which both the folder loop and the
 * wait for the helper poll. Progress and the final count return through the message queue, guarded
 * by aliveToken.
 */
#include "instruments/PluginHostManager.h"

#include "instruments/PluginHostShared.h"
#include "util/Subprocess.h"

#include <csignal>

namespace hxv
{
namespace
{
// Bounds how long stopScan, and with it startScan and the destructor, waits for a worker before
// letting it go.
constexpr int stopWaitMs = 1500;
constexpr int examineTimeoutMs = 60000;

// Workers that did not stop in time are let go rather than killed; they end on their own and are
// deleted by a later stop once they have.
std::vector<std::unique_ptr<juce::Thread>>& releasedWorkers()
{
    // Destroying a worker waits for its thread without limit, so a list destroyed at program exit
    // could hang there; this one is never destroyed.
    static auto* workers = new std::vector<std::unique_ptr<juce::Thread>>(); // outlives every manager on purpose
    return *workers;
}

juce::CriticalSection& releasedWorkersLock()
{
    static auto* lock = new juce::CriticalSection();
    return *lock;
}

void pruneReleasedWorkers()
{
    // Only workers whose thread has ended are erased, so the unlimited wait in their destructor
    // returns at once.
    const juce::ScopedLock sl (releasedWorkersLock());
    auto& workers = releasedWorkers();
    workers.erase (std::remove_if (workers.begin(), workers.end(),
                                   [] (const std::unique_ptr<juce::Thread>& t) { return ! t->isThreadRunning(); }),
                   workers.end());
}

// Empties the file through a hidden temporary beside it.
void emptyFile (const juce::File& file)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (temporary.getFile().replaceWithText ({}))
        temporary.overwriteTargetFileWithTemporary();
}
} // namespace

//==============================================================================
bool ChildProcessPluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                                    juce::OwnedArray<juce::PluginDescription>& result,
                                                    const juce::String& fileOrIdentifier)
{
    juce::File helper;
    {
        const juce::ScopedLock sl (shared.managerLock);
        helper = shared.scanHelper;
    }

    juce::TemporaryFile output (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vst3scan.xml"));
    util::Subprocess child;

    // A scan left behind by an application that died would hold the plug-in's files and the output.
    if (! child.start ({ juce::StringArray { helper.getFullPathName(), format.getName(), fileOrIdentifier,
                                             output.getFile().getFullPathName() },
                         false, SIGKILL }))
        return true; // the helper could not start: nothing was learnt about the plug-in itself

    // The counter is unsigned and wraps, and the subtraction below survives that: started at
    // 4294967000 and read at 704, it gives 1000 ms.
    const auto started = juce::Time::getMillisecondCounter();

    while (! child.waitForExit (20))
    {
        if (shared.cancelRequested.load() || shouldExit())
        {
            child.kill();
            return true; // a cancelled examination blacklists nothing
        }

        if (juce::Time::getMillisecondCounter() - started > (juce::uint32) examineTimeoutMs)
        {
            child.kill();
            return false; // a plug-in that hangs while it is examined is treated as one that crashed
        }
    }

    // A signal leaves no result file behind; only a complete one counts as success.
    const auto xml = juce::parseXML (output.getFile());

    // A helper that exits with 0 but leaves a cut-off file is caught by the parse. Returning false
    // makes JUCE blacklist the file, whereas a complete result with no descriptions in it returns
    // true and does not.
    if (child.getExitCode() != 0 || xml == nullptr || ! xml->hasTagName ("SCANRESULT"))
        return false;

    for (auto* element : xml->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        if (description->loadFromXml (*element))
            result.add (description.release());
    }

    return true;
}

//==============================================================================
int PluginHostManager::Shared::scan (const juce::StringArray& folders, const ProgressCallback& onProgress)
{
    // A worker let go by stopScan may still be in here, so a new scan waits for it. managerLock is
    // taken while scanLock is held; taking them in the reverse order elsewhere could deadlock.
    const juce::ScopedLock scanSection (scanLock);

    juce::File crashList, helper;
    {
        const juce::ScopedLock sl (managerLock);
        crashList = crashListFile;
        helper = scanHelper;
        lastScanError.clear();
    }

    // Has to come before emptyFile at the end, which wipes the names a scan that died left in the
    // list.
    applyCrashBlacklist (crashList);

    if (crashList.getFullPathName().isNotEmpty() && ! crashList.getParentDirectory().isDirectory())
        crashList.getParentDirectory().createDirectory();

    juce::AudioPluginFormat* format = nullptr;

    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName().equalsIgnoreCase ("VST3"))
        {
            format = candidate;
            break;
        }

    bool cancelled = false;

    // Checked once up front: findPluginTypesFor returns true when the helper cannot start, so the
    // scan would otherwise end with nothing found and no reason given.
    if (format != nullptr && ! folders.isEmpty() && ! helper.existsAsFile())
    {
        const juce::ScopedLock sl (managerLock);
        lastScanError = "VST3 scan helper not found: " + helper.getFullPathName();
    }
    else if (format != nullptr && ! folders.isEmpty())
    {
        juce::FileSearchPath path;
        for (const auto& folder : folders)
            path.add (juce::File::createFileWithoutCheckingPath (folder));

        juce::PluginDirectoryScanner scanner (knownPlugins, *format, path, true, crashList, false);

        for (;;)
        {
            if (cancelRequested.load())
            {
                cancelled = true;
                break;
            }

            const auto next = scanner.getNextPluginFileThatWillBeScanned();
            if (next.isEmpty())
                break;

            if (onProgress != nullptr)
                onProgress (next, scanner.getProgress());

            juce::String examined;
            // The true skips files whose entry in the list is still up to date; for those,
            // examined stays empty and the name from before is reported.
            const bool more = scanner.scanNextFile (true, examined);

            if (onProgress != nullptr)
                onProgress (examined.isNotEmpty() ? examined : next, scanner.getProgress());

            if (! more)
                break;
        }

        // Read once more because a cancel during the last file ends the loop through more, not
        // through the check at its top.
        cancelled = cancelled || cancelRequested.load();
    }

    if (! cancelled && crashList.existsAsFile())
        emptyFile (crashList);

    return (int) instrumentPlugins().size();
}

int PluginHostManager::scanForPlugins (const juce::StringArray& folders, const ProgressCallback& onProgress)
{
    return shared->scan (folders, onProgress);
}

//==============================================================================
class PluginHostManager::ScanWorkerThread final : public juce::Thread
{
public:
    // Takes the shared state and its own copies of the rest, but no pointer to the manager, which
    // may be gone while the worker still runs.
    ScanWorkerThread (std::shared_ptr<Shared> state, juce::StringArray folderList, ProgressCallback progress,
                      FinishedCallback finished, std::shared_ptr<std::atomic<bool>> alive)
        : juce::Thread ("OrvaneVst3Scanner"),
          shared (std::move (state)),
          folders (std::move (folderList)),
          onProgress (std::move (progress)),
          onFinished (std::move (finished)),
          aliveToken (std::move (alive))
    {
    }

    ~ScanWorkerThread() override { stopThread (-1); }

    void run() override
    {
        const ProgressCallback wrapped = [this] (const juce::String& name, float progress)
        {
            if (onProgress == nullptr || ! aliveToken->load() || threadShouldExit())
                return;

            if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            {
                onProgress (name, progress);
                return;
            }

            // Captures copies alone, so the call can run after the worker has been deleted; the
            // token is tested again because the manager may go between posting and delivery.
            juce::MessageManager::callAsync ([callback = onProgress, alive = aliveToken, name, progress]
                                             {
                                                 if (alive->load())
                                                     callback (name, progress);
                                             });
        };

        const auto count = shared->scan (folders, wrapped);
        // Cleared before the finished callback is queued, so the callback already sees the scan as
        // over.
        shared->scanning = false;

        if (onFinished == nullptr || ! aliveToken->load() || threadShouldExit())
            return;

        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            onFinished (count);
            return;
        }

        juce::MessageManager::callAsync ([callback = onFinished, alive = aliveToken, count]
                                         {
                                             if (alive->load())
                                                 callback (count);
                                         });
    }

private:
    std::shared_ptr<Shared> shared;
    juce::StringArray folders;
    ProgressCallback onProgress;
    FinishedCallback onFinished;
    std::shared_ptr<std::atomic<bool>> aliveToken;
};

PluginHostManager::PluginHostManager()
    : shared (std::make_shared<Shared>()), aliveToken (std::make_shared<std::atomic<bool>> (true))
{
    shared->crashListFile = getDefaultCrashListFile();
    shared->scanHelper = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getSiblingFile ("orvane-vst3-scan");
    shared->formatManager.addFormat (new juce::VST3PluginFormat());
    // The scanner keeps a plain reference to Shared; the list that owns it is a member of Shared,
    // so it cannot outlive what it refers to.
    shared->knownPlugins.setCustomScanner (std::make_unique<ChildProcessPluginScanner> (*shared));
}

PluginHostManager::~PluginHostManager()
{
    // Comes first, so callbacks queued while stopScan waits, or still in the queue afterwards,
    // find the token false.
    aliveToken->store (false);
    stopScan();
}

void PluginHostManager::startScan (ProgressCallback onProgress, FinishedCallback onFinished)
{
    stopScan();
    // Has to follow stopScan, which sets the flag; left set, the new scan would end before its
    // first file.
    shared->cancelRequested = false;
    shared->scanning = true;

    scanWorker = std::make_unique<ScanWorkerThread> (shared, getSearchFolders(), std::move (onProgress),
                                                     std::move (onFinished), aliveToken);
    scanWorker->startThread();
}

void PluginHostManager::stopScan()
{
    shared->cancelRequested = true;

    if (scanWorker != nullptr)
    {
        scanWorker->signalThreadShouldExit();

        // On a timeout the worker moves to the released list and the reset below has nothing to
        // delete; otherwise reset deletes a worker that has ended.
        if (! scanWorker->waitForThreadToExit (stopWaitMs))
        {
            const juce::ScopedLock sl (releasedWorkersLock());
            releasedWorkers().push_back (std::move (scanWorker));
        }

        scanWorker.reset();
    }

    pruneReleasedWorkers();
    shared->scanning = false;
}
} // namespace hxv
