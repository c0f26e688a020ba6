#pragma once

#include "instruments/IHostedInstrument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace hxv
{
/** "vst3_plugins.xml" in the ".orvane" folder of the user's home folder. */
juce::File getKnownPluginsFile();

/**
    The VST3 host the engine owns: the known-plugin list, the crash blacklist and the search paths.

    This first form keeps the list and the paths but cannot host a plug-in yet: createInstrument
    reports why it could not create one, and the track keeps its previous instrument. Message
    thread.
*/
class PluginHostManager
{
public:
    PluginHostManager() = default;
    ~PluginHostManager();

    /** Leaves `instrument` empty and fills `error` on failure. */
    void createInstrument (std::unique_ptr<IHostedInstrument>& instrument, const juce::String& instrumentId,
                           double sampleRate, int blockSize, juce::String& error);

    /** False for a missing file, a folder or text that is not a plug-in list. */
    bool loadKnownPluginList (const juce::File& file);
    /** Reads the array "paths" of the file's top-level object; a missing file changes nothing. */
    void loadSearchPaths (const juce::File& jsonFile);
    void stopScan();

    bool isScanning() const noexcept { return scanning.load(); }
    const juce::KnownPluginList& getKnownPlugins() const noexcept { return knownPlugins; }
    const juce::FileSearchPath& getSearchPaths() const noexcept { return searchPaths; }

private:
    juce::KnownPluginList knownPlugins;
    juce::FileSearchPath searchPaths;
    std::atomic<bool> scanning { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostManager)
};
} // namespace hxv
