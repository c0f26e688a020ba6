#pragma once

#include "instruments/IHostedInstrument.h"
#include "instruments/PluginInstrumentInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hxv
{
class Vst3HostedInstrument;

/** "vst3_plugins.xml" in the ".orvane" folder of the user's home folder. */
juce::File getKnownPluginsFile();

/**
    The VST3 host the engine owns: the known-plugin list with its blacklist, the folders to search,
    the crash list and the background scan, and the step from an instrument id to a running
    instrument.

    Each plug-in file is examined in a child process ("orvane-vst3-scan" beside the executable), so a
    plug-in that crashes while it is examined takes only that process down and is blacklisted. The
    scan worker shares the list and locks with the manager, so a worker that outlives a stop never
    touches freed memory. Message thread, except the scan.
*/
class PluginHostManager
{
public:
    using ProgressCallback = std::function<void (const juce::String& name, float progress)>;
    using FinishedCallback = std::function<void (int instrumentCount)>;

    PluginHostManager();
    ~PluginHostManager();

    /** False when the file is missing or does not read; one that does not read is set aside as
        "<name>.damaged" (or the next free name), since the next scan writes the list anew. */
    bool loadKnownPluginList (const juce::File& file);
    bool saveKnownPluginList (const juce::File& file);
    /** The known-plugin list as XML, null when there is none. */
    std::unique_ptr<juce::XmlElement> createKnownPluginListXml() const;
    /** Reads the "paths" array of the file's object; false, with the old paths kept, otherwise. A file
        that is no JSON object is set aside as loadKnownPluginList does. */
    bool loadSearchPaths (const juce::File& file);
    /** What the loads set aside, one notice for the user each ("... was damaged - kept as ..."). */
    juce::StringArray getLoadProblems() const;
    juce::StringArray getSearchFolders() const;
    juce::StringArray getUserSearchPaths() const;

    /** Scans the search folders on a worker; both callbacks run on the message thread. */
    void startScan (ProgressCallback onProgress, FinishedCallback onFinished);
    void stopScan();
    bool isScanning() const noexcept;

    std::vector<PluginInstrumentInfo> getInstrumentPlugins() const;
    std::optional<juce::PluginDescription> findPluginDescription (const juce::String& id) const;
    /** A prepared instrument, or none with the reason in error. Runs on the calling thread. */
    std::unique_ptr<Vst3HostedInstrument> createInstrument (const juce::String& id, double sampleRate, int blockSize,
                                                            juce::String& error);

    static juce::String makeInstrumentId (const juce::PluginDescription& description);
    static bool isVst3InstrumentId (const juce::String& text) { return hxv::isVst3InstrumentId (text); }
    static juce::File getKnownPluginsFile();
    /** Where the plug-in search paths are kept, beside the known-plug-ins list. */
    static juce::File getSearchPathsFile();
    static juce::File getDefaultCrashListFile();
    /** Writes UTF-8 text without carriage returns through a temporary file beside the target. */
    static bool writeTextFileReplacing (const juce::File& file, const juce::String& text);
    /** JUCE's Linux VST3 folders: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3. */
    static juce::StringArray getDefaultVst3Folders();

    juce::File getCrashListFile() const;
    void setCrashListFile (const juce::File& file);
    /** The program that examines one plug-in file; by default "orvane-vst3-scan" beside this one. */
    void setScanHelper (const juce::File& helper);
    juce::File getScanHelper() const;

    /** The scan itself, on the calling thread: returns the instrument count afterwards. */
    int scanForPlugins (const juce::StringArray& folders, const ProgressCallback& onProgress);
    void applyCrashBlacklist (const juce::File& crashList);
    juce::StringArray getBlacklist() const;
    /** Adds the description as if a scan had found it. */
    void addKnownPlugin (const juce::PluginDescription& description);
    /** Why the last scan examined nothing (an empty text after a scan that ran). */
    juce::String getLastScanError() const;

    struct Shared;
    class ScanWorkerThread;

private:
    void setAsideDamagedList (const juce::File& file, const juce::String& what, const juce::String& then);
    std::shared_ptr<Shared> shared;
    std::shared_ptr<std::atomic<bool>> aliveToken;
    std::unique_ptr<ScanWorkerThread> scanWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostManager)
};
} // namespace hxv
