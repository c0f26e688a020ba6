/*
 * Forwards the catalogue loader's requests to the engine's instrument catalogue, plug-in host and
 * expansion index, and its status and refresh requests to the window's hooks. The engine is held
 * by reference and must outlive this object. A hook may be left empty: the call then does nothing
 * or yields an empty string. Known plug-ins have to be loaded before they are synced, because the
 * sync reads the host's current list.
 */
#include "main/instruments/EngineCatalogueServices.h"

#include "engine/AudioEngine.h"
#include "library/Vst3PluginClassification.h"

EngineCatalogueServices::EngineCatalogueServices (hxv::AudioEngine& e, WindowHooks h) : engine (e), hooks (std::move (h)) {}

juce::String EngineCatalogueServices::loadCatalogue()
{
    juce::String problem;
    // Only the text is passed on; it stays empty unless load fills it, and the loader takes an
    // empty string as success.
    engine.getInstruments().getInstrumentCatalog().load (hxv::getInstrumentCatalogFile(), &problem);
    return problem;
}

void EngineCatalogueServices::syncPluginInstrumentsToCatalogue()
{
    engine.getInstruments().getInstrumentCatalog().refreshVst3Items (hxv::pluginCatalogEntries (engine.getInstruments().getPluginHost().getInstrumentPlugins()));
}

juce::String EngineCatalogueServices::loadKnownPlugins()
{
    // A missing file and a successful load share one answer, the problems the host has noted, so
    // text can come back even after a load that worked.
    const auto file = hxv::getKnownPluginsFile();

    // No list yet is a machine that never scanned; a list there that cannot be read is news, and
    // the host says where it set the damaged lists aside.
    if (! file.existsAsFile() || engine.getInstruments().getPluginHost().loadKnownPluginList (file))
        return engine.getInstruments().getPluginHost().getLoadProblems().joinIntoString ("\n");

    // Reached only when the file exists and its load failed; the host's own account is preferred
    // to the general message below.
    if (const auto setAside = engine.getInstruments().getPluginHost().getLoadProblems(); ! setAside.isEmpty())
        return setAside.joinIntoString ("\n");

    return "VST3 plug-in list could not be read (" + file.getFileName()
           + ") - no plug-ins are listed until Tools > Scan VST3 Plugins runs again";
}

std::vector<hxv::InstrumentCatalogSource> EngineCatalogueServices::getSources()
{
    return engine.getInstruments().getInstrumentCatalog().getSources();
}

int EngineCatalogueServices::applyPackScan (const juce::File& root, const juce::String& packName, bool copiedToLibrary,
                                            hxv::FolderFingerprint fingerprint, std::vector<hxv::InstrumentCatalogItem> items)
{
    return engine.getInstruments().getInstrumentCatalog().applyPackScan (root, packName, copiedToLibrary, fingerprint, std::move (items));
}

void EngineCatalogueServices::saveCatalogue()
{
    // A failed save goes to the log and no further, so the caller carries on with the catalogue in
    // memory.
    if (const auto file = hxv::getInstrumentCatalogFile(); ! engine.getInstruments().getInstrumentCatalog().save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());
}

int EngineCatalogueServices::scanExpansionsFolder (const juce::File& folder) { return engine.getInstruments().scanExpansionsFolder (folder); }

int EngineCatalogueServices::countExpansionPresets()
{
    int count = 0;

    // Adds up the category lists, so lists of 4, 0 and 6 presets give 10.
    for (const auto& [category, presets] : engine.getInstruments().getExpansionPresetsByCategory())
        count += presets.size();

    return count;
}

void EngineCatalogueServices::refreshInstrumentChoices()
{
    if (hooks.refreshChoices)
        hooks.refreshChoices();
}

juce::StringArray EngineCatalogueServices::getLastInstrumentFolders()
{
    // One setting can hold several folders: "/a; /b" splits into "/a" and " /b". The blanks stay
    // here and are trimmed by the loader.
    return juce::StringArray::fromTokens (hooks.lastInstrumentPath ? hooks.lastInstrumentPath() : juce::String(), ";", {});
}

juce::File EngineCatalogueServices::getExecutableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::String EngineCatalogueServices::getStatusText() { return hooks.getStatus ? hooks.getStatus() : juce::String(); }

void EngineCatalogueServices::setStatusText (const juce::String& text)
{
    if (hooks.setStatus)
        hooks.setStatus (text);
}
