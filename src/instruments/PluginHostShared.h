#pragma once

#include "instruments/PluginHostManager.h"

namespace hxv
{
/** What the manager and its scan worker share; the worker keeps it alive after a stop lets it go. */
struct PluginHostManager::Shared
{
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    juce::CriticalSection managerLock; // short copies of the descriptions, paths and files below
    juce::CriticalSection scanLock;    // held for the whole of one scan
    juce::StringArray userSearchPaths;
    juce::File crashListFile;
    juce::File scanHelper;
    juce::String lastScanError;
    juce::StringArray loadProblems;
    std::atomic<bool> scanning { false };
    std::atomic<bool> cancelRequested { false };

    int scan (const juce::StringArray& folders, const ProgressCallback& onProgress);
    void applyCrashBlacklist (const juce::File& crashList);
    std::vector<PluginInstrumentInfo> instrumentPlugins();
};

/** Examines one plug-in file in the helper process and hands its descriptions to the known list. */
class ChildProcessPluginScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    explicit ChildProcessPluginScanner (PluginHostManager::Shared& owner) : shared (owner) {}

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

private:
    PluginHostManager::Shared& shared;
};
} // namespace hxv
