#pragma once

#include "library/InstrumentCatalogItem.h"
#include "library/PackFolderScan.h"
#include "ui/library/PackScanJob.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

/**
    The one-time start-up of the instrument catalogue and the expansion index: loads them from disk,
    then, on a worker thread, adopts the first "expansions" folder found on a first start, or checks
    every known pack folder for changes and scans the changed ones, and fills the expansion index
    when it is empty. The scans come back to the message thread, where they are merged into the
    catalogue, the catalogue is saved when something changed and the instrument choices refresh.

    While a scan takes longer than a moment the status line counts the files looked at, and gets
    its earlier text back at the end. stop() (called when the window closes) cancels the scan and
    joins its thread; a stopped scan changes nothing. Message thread, except the scan.
*/
class InstrumentCatalogueLoader : private juce::Timer
{
public:
    /** What the start-up works on; the engine's catalogue, plug-in list and expansion index. */
    class Services
    {
    public:
        virtual ~Services() = default;
        /** Returns what the user should know about a catalogue file that could not be read. */
        virtual juce::String loadCatalogue() = 0;
        /** Empty when the plug-in list was read or there is none yet; else what went wrong. */
        virtual juce::String loadKnownPlugins() = 0;
        virtual void syncPluginInstrumentsToCatalogue() = 0;
        virtual std::vector<hxv::InstrumentCatalogSource> getSources() = 0;
        /** Replaces what the catalogue knows of the folder by this scan; the number of items. */
        virtual int applyPackScan (const juce::File& root, const juce::String& packName, bool copiedToLibrary,
                                   hxv::FolderFingerprint fingerprint, std::vector<hxv::InstrumentCatalogItem> items) = 0;
        virtual void saveCatalogue() = 0;
        /** Safe on the scan thread. */
        virtual int scanExpansionsFolder (const juce::File& folder) = 0;
        /** Counted under the index's lock. */
        virtual int countExpansionPresets() = 0;
        virtual void refreshInstrumentChoices() = 0;
        /** The folders of the "lastInstrumentPath" setting. */
        virtual juce::StringArray getLastInstrumentFolders() = 0;
        virtual juce::File getExecutableFolder() = 0;
        virtual juce::String getStatusText() = 0;
        virtual void setStatusText (const juce::String& text) = 0;
    };

    explicit InstrumentCatalogueLoader (Services& services);
    ~InstrumentCatalogueLoader() override;

    /** Runs once; later calls do nothing. Returns at once with the status text to show (empty when
        none); the scans go on in the background. */
    juce::String loadOnce();
    /** What went wrong reading the VST3 plug-in list at the load; empty when nothing did. */
    const juce::String& getPluginListProblem() const noexcept { return pluginListProblem; }

    /** Cancels the scan and waits for its thread; what it found is dropped. */
    void stop();
    /** True from the start of a scan until its result was merged (or it was stopped). */
    bool isScanRunning() const noexcept { return scanRunning.load(); }
    int getFilesSeen() const noexcept { return filesSeen.load (std::memory_order_relaxed); }

    /** The folders a first start looks for expansions in, in order, without duplicates. */
    juce::Array<juce::File> firstStartCandidates();

    /** How long a scan runs before the status line shows its progress, and how often it is updated. */
    static constexpr int progressIntervalMs = 500;

private:
    void startScan (std::vector<PackScanJob::Task> tasks, juce::Array<juce::File> expansionFolders, bool firstStart);
    void scanFinished (std::vector<PackScanJob::Outcome> outcomes, bool firstStart);
    void timerCallback() override;
    juce::String progressText() const;
    void endProgress();

    Services& services;
    bool loaded = false;
    juce::String pluginListProblem;
    bool reportCount = false;
    std::thread scanThread;
    std::atomic<bool> cancelRequested { false }, scanRunning { false };
    std::atomic<int> filesSeen { 0 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    bool progressShown = false;
    juce::String statusBeforeProgress, lastProgressText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCatalogueLoader)
};
