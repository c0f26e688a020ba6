/*
 * Brings the host's plug-ins into the instrument catalogue, shows that catalogue in a tool window
 * and turns an activated entry into a track's instrument. A sync refreshes the entries first, then
 * saves them, then redraws the browser, so file and view both reflect the new list. Activation
 * finds a track and hands the item's id to the ordinary instrument change.
 */
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "library/Vst3PluginClassification.h"
#include "state/AppState.h"
#include "ui/window/FloatingToolWindow.h"

void InstrumentsArea::syncPluginsIntoCatalogue()
{
    auto& catalog = audioEngine.getInstruments().getInstrumentCatalog();
    catalog.refreshVst3Items (hxv::pluginCatalogEntries (audioEngine.getInstruments().getPluginHost().getInstrumentPlugins()));

    // A failed save is only logged; the refreshed catalogue stays in use in memory.
    if (const auto file = hxv::getInstrumentCatalogFile(); ! catalog.save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());

    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->refreshCatalogView();
}

void InstrumentsArea::openExpansionPacksWindow()
{
    if (expansionPacksWindow == nullptr)
        expansionPacksWindow = std::make_unique<FloatingToolWindow> ("Expansion Packs", juce::Colour (0xff1e1e1e),
                                                                      panels.expansionBrowser);

    if (auto* window = dynamic_cast<FloatingToolWindow*> (expansionPacksWindow.get()))
        window->present (900, 660, &frame.getFrameComponent());

    panels.expansionBrowser->refreshCatalogView();
    panels.expansionBrowser->reloadAll();
}

void InstrumentsArea::vst3ScanRequested() { scanVst3Requested(); }

void InstrumentsArea::catalogPreferenceChanged (const juce::String& itemId)
{
    refreshInstrumentChoices();
    frame.setStatusText ("Saved catalog preference: " + itemId);
}

void InstrumentsArea::catalogInstrumentActivated (const hxv::InstrumentCatalogItem& item)
{
    // This may add a MIDI track when the project has none; a negative index means that failed too.
    const int trackIndex = trackForChosenInstrument();
    if (trackIndex < 0)
        return;

    trackInstrumentChangeRequested (trackIndex, item.id);
    frame.setStatusText ("Loaded " + item.display_name + " on " + trackLabel (trackIndex));
}
