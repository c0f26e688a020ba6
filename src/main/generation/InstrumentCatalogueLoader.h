#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/**
    The one-time start-up of the instrument catalogue and the expansion index: loads them from disk,
    adopts the first "expansions" folder found on a first start, or re-indexes the known sources and
    scans their folders on a background thread when the index is empty, then has the instrument
    choices refreshed.

    The scan thread is joined by stop() and by the destructor, so it never outlives its owner or
    the engine behind the services. Message thread, except the scan.
*/
class InstrumentCatalogueLoader
{
public:
    /** What the start-up works on; the engine's catalogue, plug-in list and expansion index. */
    class Services
    {
    public:
        virtual ~Services() = default;
        /** Returns what the user should know about a catalogue file that could not be read. */
        virtual juce::String loadCatalogue() = 0;
        virtual void loadKnownPlugins() = 0;
        virtual void syncPluginInstrumentsToCatalogue() = 0;
        virtual juce::Array<juce::File> getSourceFolders() = 0;
        /** Returns how many sources were indexed again. */
        virtual int reindexChangedSources() = 0;
        virtual void addPackFolder (const juce::File& folder) = 0;
        virtual void saveCatalogue() = 0;
        /** Safe on the scan thread. */
        virtual int scanExpansionsFolder (const juce::File& folder) = 0;
        /** Counted under the index's lock. */
        virtual int countExpansionPresets() = 0;
        virtual void refreshInstrumentChoices() = 0;
        /** The folders of the "lastInstrumentPath" setting. */
        virtual juce::StringArray getLastInstrumentFolders() = 0;
        virtual juce::File getExecutableFolder() = 0;
    };

    explicit InstrumentCatalogueLoader (Services& services);
    ~InstrumentCatalogueLoader();

    /** Runs once; later calls do nothing. Returns the status text to show, empty when none. */
    juce::String loadOnce();
    bool hasLoaded() const noexcept { return loaded; }

    /** Asks the scan to end after the folder it is in and waits for it. */
    void stop();
    bool isScanRunning() const noexcept { return scanRunning.load(); }

    /** The folders a first start looks for expansions in, in order, without duplicates. */
    juce::Array<juce::File> firstStartCandidates();

private:
    void startScan (juce::Array<juce::File> folders);

    Services& services;
    bool loaded = false;
    std::thread scanThread;
    std::atomic<bool> stopRequested { false }, scanRunning { false };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCatalogueLoader)
};
