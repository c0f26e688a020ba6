#pragma once

#include "main/instruments/InstrumentCatalogueLoader.h"

#include <functional>

namespace hxv
{
class AudioEngine;
}

/** The catalogue start-up's services on the engine's catalogue, plug-in list and expansion index. */
class EngineCatalogueServices : public InstrumentCatalogueLoader::Services
{
public:
    /** What the start-up needs of the window: its instrument folder setting, the choice refresh
        and its status line. */
    struct WindowHooks
    {
        std::function<juce::String()> lastInstrumentPath;
        std::function<void()> refreshChoices;
        std::function<juce::String()> getStatus;
        std::function<void (const juce::String&)> setStatus;
    };

    EngineCatalogueServices (hxv::AudioEngine& engine, WindowHooks hooks);

    juce::String loadCatalogue() override;
    juce::String loadKnownPlugins() override;
    void syncPluginInstrumentsToCatalogue() override;
    std::vector<hxv::InstrumentCatalogSource> getSources() override;
    int applyPackScan (const juce::File& root, const juce::String& packName, bool copiedToLibrary,
                       hxv::FolderFingerprint fingerprint, std::vector<hxv::InstrumentCatalogItem> items) override;
    void saveCatalogue() override;
    int scanExpansionsFolder (const juce::File& folder) override;
    int countExpansionPresets() override;
    void refreshInstrumentChoices() override;
    juce::StringArray getLastInstrumentFolders() override;
    juce::File getExecutableFolder() override;
    juce::String getStatusText() override;
    void setStatusText (const juce::String& text) override;

private:
    hxv::AudioEngine& engine;
    WindowHooks hooks;
};
