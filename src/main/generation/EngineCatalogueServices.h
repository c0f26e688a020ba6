/*
 * Puts the audio engine behind the service interface of the catalogue loader; the engine is only
 * forward declared, so including this does not pull in its header.
 */
#pragma once

#include "main/generation/InstrumentCatalogueLoader.h"

#include <functional>

namespace hxv
{
class AudioEngine;
}

/** The catalogue start-up's services on the engine's catalogue, plug-in list and expansion index. */
class EngineCatalogueServices : public InstrumentCatalogueLoader::Services
{
public:
    EngineCatalogueServices (hxv::AudioEngine& engine, std::function<juce::String()> lastInstrumentPath,
                             std::function<void()> refreshChoices);

    /* Returns the problem as text, empty when the load reported none. */
    juce::String loadCatalogue() override;
    void loadKnownPlugins() override;
    void syncPluginInstrumentsToCatalogue() override;
    juce::Array<juce::File> getSourceFolders() override;
    int reindexChangedSources() override;
    void addPackFolder (const juce::File& folder) override;
    void saveCatalogue() override;
    int scanExpansionsFolder (const juce::File& folder) override;
    int countExpansionPresets() override;
    void refreshInstrumentChoices() override;
    juce::StringArray getLastInstrumentFolders() override;
    juce::File getExecutableFolder() override;

private:
    /* Held by reference and not owned, so the engine must outlive this object. */
    hxv::AudioEngine& engine;
    /* Asked afresh on each getLastInstrumentFolders call; expected to return paths joined by
       semicolons. */
    std::function<juce::String()> lastInstrumentPath;
    /* May be left empty, in which case refreshInstrumentChoices does nothing. */
    std::function<void()> refreshChoices;
};
