/*
 * Carries out the steps of the catalogue start-up by passing each one to the engine's instrument
 * catalogue, plug-in host or expansion index. No catalogue data is kept here, so each call works
 * on the engine's present state. The order is up to the caller: the known plug-ins have to be
 * loaded before they can be synced into the catalogue, and changes have to be saved afterwards.
 */
#include "main/generation/EngineCatalogueServices.h"

#include "engine/AudioEngine.h"
#include "library/Vst3PluginClassification.h"

EngineCatalogueServices::EngineCatalogueServices (hxv::AudioEngine& e, std::function<juce::String()> lastPath,
                                                  std::function<void()> refresh)
    : engine (e), lastInstrumentPath (std::move (lastPath)), refreshChoices (std::move (refresh))
{
}

juce::String EngineCatalogueServices::loadCatalogue()
{
    // Stays empty unless the load writes a reason into it; the caller gets this text as the sole
    // sign of trouble.
    juce::String problem;
    engine.getInstrumentCatalog().load (hxv::getInstrumentCatalogFile(), &problem);
    return problem;
}

void EngineCatalogueServices::syncPluginInstrumentsToCatalogue()
{
    // Works from the plug-in host's list as it stands now, so plug-ins that become known later
    // need another call.
    engine.getInstrumentCatalog().refreshVst3Items (hxv::pluginCatalogEntries (engine.getPluginHost().getInstrumentPlugins()));
}

void EngineCatalogueServices::loadKnownPlugins() { engine.getPluginHost().loadKnownPluginList (hxv::getKnownPluginsFile()); }

juce::Array<juce::File> EngineCatalogueServices::getSourceFolders()
{
    juce::Array<juce::File> folders;

    // Sources whose root is empty or relative are left out, since juce::File expects an absolute
    // path. The result can therefore be shorter than the source list.
    for (const auto& source : engine.getInstrumentCatalog().getSources())
        if (juce::File::isAbsolutePath (source.root_path))
            folders.add (juce::File (source.root_path));

    return folders;
}

int EngineCatalogueServices::reindexChangedSources() { return engine.getInstrumentCatalog().reindexChangedSources(); }

void EngineCatalogueServices::addPackFolder (const juce::File& folder)
{
    engine.getInstrumentCatalog().addPackFolder (folder, false, hxv::getInstrumentLibraryDir());
}

void EngineCatalogueServices::saveCatalogue()
{
    // A failed save is logged and nothing more: the caller is not told and carries on with the
    // catalogue in memory.
    if (const auto file = hxv::getInstrumentCatalogFile(); ! engine.getInstrumentCatalog().save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());
}

int EngineCatalogueServices::scanExpansionsFolder (const juce::File& folder) { return engine.scanExpansionsFolder (folder); }

int EngineCatalogueServices::countExpansionPresets()
{
    int count = 0;

    // Adds up the categories: 3 presets in one and 5 in another give 8. A preset listed under two
    // categories counts twice.
    for (const auto& [category, presets] : engine.getExpansionPresetsByCategory())
        count += presets.size();

    return count;
}

void EngineCatalogueServices::refreshInstrumentChoices()
{
    if (refreshChoices)
        refreshChoices();
}

juce::StringArray EngineCatalogueServices::getLastInstrumentFolders()
{
    // "/a;/b" gives two entries. With no callback set, or an empty answer from it, the list is
    // empty.
    return juce::StringArray::fromTokens (lastInstrumentPath ? lastInstrumentPath() : juce::String(), ";", {});
}

juce::File EngineCatalogueServices::getExecutableFolder()
{
    // Inside a macOS bundle this is the folder of the binary itself, not the folder that holds the
    // app.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}
