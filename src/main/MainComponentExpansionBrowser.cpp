/*
 * Links the instrument catalogue with its browser and the tracks. Plugins found by the host are
 * merged into the catalogue and saved, after which the browser redraws from it. An item activated
 * in the browser is loaded onto a chosen track.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "library/Vst3PluginClassification.h"
#include "ui/window/FloatingToolWindow.h"

void MainComponent::syncPluginsIntoCatalogue()
{
    auto& catalog = audioEngine.getInstrumentCatalog();
    catalog.refreshVst3Items (hxv::pluginCatalogEntries (audioEngine.getPluginHost().getInstrumentPlugins()));

    // A failed save is only logged; the refreshed catalogue in memory is still shown and used.
    if (const auto file = hxv::getInstrumentCatalogFile(); ! catalog.save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());

    if (expansionBrowser != nullptr)
        expansionBrowser->refreshCatalogView();
}

void MainComponent::openExpansionPacksWindow()
{
    // Built on the first call and reused later. It gets a plain pointer to the browser, which the
    // member goes on owning, so the browser must exist before this runs.
    if (expansionPacksWindow == nullptr)
        expansionPacksWindow = std::make_unique<FloatingToolWindow> ("Expansion Packs", juce::Colour (0xff1e1e1e),
                                                                      expansionBrowser.get());

    if (auto* window = dynamic_cast<FloatingToolWindow*> (expansionPacksWindow.get()))
        window->present (900, 660, this);

    expansionBrowser->refreshCatalogView();
    expansionBrowser->reloadAll();
}

void MainComponent::vst3ScanRequested() { scanVst3Requested(); }

void MainComponent::catalogPreferenceChanged (const juce::String& itemId)
{
    refreshInstrumentChoices();
    setStatusText ("Saved catalog preference: " + itemId);
}

void MainComponent::catalogInstrumentActivated (const hxv::InstrumentCatalogItem& item)
{
    const int trackIndex = trackForChosenInstrument();
    // A negative index means there is no track to load onto, so nothing changes.
    if (trackIndex < 0)
        return;

    trackInstrumentChangeRequested (trackIndex, item.id);
    // Indexes start at 0 but names at 1: index 0 is reported as Track 1.
    setStatusText ("Loaded " + item.display_name + " to Track " + juce::String (trackIndex + 1));
}
