/*
 * Builds the area, starts the catalogue on request and takes everything down in a fixed order. The
 * constructor joins the area to the two browsers and the pad deck; shutdown() undoes the deck's
 * link and ends the loads, scans and windows, and the destructor calls it before leaving the
 * browsers. The catalogue loader is made at the first load, so shutdown() must cope without one.
 */
#include "main/instruments/InstrumentsArea.h"

#include "main/common/ProjectEngineSync.h"
#include "engine/AudioEngine.h"
#include "instruments/PluginHostManager.h"
#include "main/instruments/EngineCatalogueServices.h"
#include "main/instruments/ExpansionPresetChoices.h"
#include "main/instruments/TrackInstrumentLoads.h"
#include "state/AppState.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"

InstrumentsArea::InstrumentsArea (AreaContext& context)
    : appState (context.appState),
      audioEngine (context.engine),
      backend (context.backend),
      frame (context.frame),
      panels (context.panels),
      areas (context.areas),
      engineSync (context.engineSync)
{
    instrumentLoads = std::make_unique<TrackInstrumentLoads>();
    instrumentAdvice = TrackInstrumentAdvice::fromCatalog (audioEngine.getInstruments().getInstrumentCatalog());
    knownPluginsFile = hxv::PluginHostManager::getKnownPluginsFile();

    panels.instrumentBrowser->addListener (this);
    panels.expansionBrowser->addListener (this);

    // The pad deck and the track headers read their kits on the tracks' load worker.
    if (auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr)
        deck->setKitReader ([this] (int trackIndex, const juce::File& file, MpcPadDeckComponent::KitRead done,
                                    MpcPadDeckComponent::KitReplaced replaced)
                            { readPadKit (trackIndex, file, std::move (done), std::move (replaced)); });
}

InstrumentsArea::~InstrumentsArea()
{
    // Runs again if the frame has already called it: the loads and windows are then empty
    // pointers, and resetting those does nothing.
    shutdown();
    packScansAlive->store (false);

    panels.instrumentBrowser->removeListener (this);
    panels.expansionBrowser->removeListener (this);
}

void InstrumentsArea::shutdown()
{
    // The reader captures this area, so the deck must lose it before the loads it works with are
    // gone.
    if (auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr)
        deck->setKitReader ({});

    // Loads still running use the engine; they end before anything else goes.
    instrumentLoads.reset();
    closePluginEditorWindows();
    audioEngine.getInstruments().getPluginHost().stopScan();

    // No thread of this area may touch the engine's expansion index once it is gone.
    if (catalogueLoader != nullptr)
        catalogueLoader->stop();

    instrumentLibraryWindow.reset();
    expansionPacksWindow.reset();
}

void InstrumentsArea::loadInstrumentCatalogueAndExpansions()
{
    // Set before the work starts, so it tells that the load was asked for, not that the scans have
    // ended.
    catalogueLoaded = true;

    if (catalogueLoader == nullptr)
    {
        // The services come first because the loader keeps a reference to them; the members are
        // declared in the same order, so the loader is also destroyed before them.
        catalogueServices = std::make_unique<EngineCatalogueServices> (
            audioEngine,
            EngineCatalogueServices::WindowHooks { [this] { return appState.getLastInstrumentPath(); },
                                                   [this] { refreshInstrumentChoices(); },
                                                   [this] { return frame.getStatusText(); },
                                                   [this] (const juce::String& text) { frame.setStatusText (text); } });
        catalogueLoader = std::make_unique<InstrumentCatalogueLoader> (*catalogueServices);
    }

    if (const auto status = catalogueLoader->loadOnce(); status.isNotEmpty())
        frame.keepNotice (status);

    // Read after loadOnce(), since the plug-in list is read during that call.
    if (const auto problem = catalogueLoader->getPluginListProblem(); problem.isNotEmpty())
        frame.keepNotice (problem);
}
