#pragma once

#include "main/generation/InstrumentCatalogueLoader.h"

#include <functional>

namespace hxv
{
class AudioEngine;
}

/** The catalogue start-up's services on the engine's catalogue, plug-in list and expansion index.
    The catalogue keeps no pack sources yet, so every start takes the first-start path. */
class EngineCatalogueServices : public InstrumentCatalogueLoader::Services
{
public:
    EngineCatalogueServices (hxv::AudioEngine& engine, std::function<juce::String()> lastInstrumentPath,
                             std::function<void()> refreshChoices);

    void loadCatalogue() override;
    void loadKnownPlugins() override;
    void syncPluginInstrumentsToCatalogue() override {}
    juce::Array<juce::File> getSourceFolders() override { return {}; }
    int reindexChangedSources() override { return 0; }
    void addPackFolder (const juce::File&) override {}
    void saveCatalogue() override {}
    int scanExpansionsFolder (const juce::File& folder) override;
    int countExpansionPresets() override;
    void refreshInstrumentChoices() override;
    juce::StringArray getLastInstrumentFolders() override;
    juce::File getExecutableFolder() override;

private:
    hxv::AudioEngine& engine;
    std::function<juce::String()> lastInstrumentPath;
    std::function<void()> refreshChoices;
};
