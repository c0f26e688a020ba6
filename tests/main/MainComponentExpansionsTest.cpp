#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "main/instruments/InstrumentsArea.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
int presetCount (hxv::AudioEngine& engine)
{
    int count = 0;

    for (const auto& [category, presets] : engine.getInstruments().getExpansionPresetsByCategory())
        count += presets.size();

    return count;
}

} // namespace

// A first start adopts the expansions folder in the background and saves the catalogue; the next
// start takes the saved catalogue and fills the index on a background scan.
TEST (MainComponentExpansions, AFirstStartAdoptsTheFolderAndLaterStartsTakeTheSavedCatalogue)
{
    testsupport::TempFolder temp;
    const auto expansions = temp.getChildFile ("expansions");
    testsupport::writeMpcProgram (expansions.getChildFile ("Dusty Keys/Programs/Rhodes.xpm"), "Keygroup", "Rhodes");
    testsupport::writeMpcProgram (expansions.getChildFile ("Street Kits/Boom.xpm"), "Drum", "Boom");
    expansions.getChildFile ("Street Kits/notes.txt").replaceWithText ("not a program");

    const auto catalogueFile = hxv::getInstrumentCatalogFile();
    catalogueFile.deleteFile();

    {
        AppState appState (temp.getChildFile ("settings.xml"));
        appState.setLastInstrumentPath (temp.getChildFile ("missing").getFullPathName() + ";" + expansions.getFullPathName());
        hxv::AudioEngine engine;
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

        // The folder is walked in the background; the window is up before it is done. The wait is
        // for the merge itself: the count it shows in the status line is the loader's own test, and
        // the window's backend launch may write its own answer over it.
        ASSERT_NE (window.getInstruments().getCatalogueLoader(), nullptr);
        EXPECT_TRUE (window.getInstruments().getCatalogueLoader()->isScanRunning());
        EXPECT_TRUE (runUntil ([&] { return ! window.getInstruments().getCatalogueLoader()->isScanRunning(); }, 60000))
            << window.getStatusText();
        EXPECT_EQ (presetCount (engine), 2);
        ASSERT_EQ (engine.getInstruments().getInstrumentCatalog().getSources().size(), 1u);
        EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().getSources()[0].root_path, expansions.getFullPathName());
        EXPECT_TRUE (catalogueFile.existsAsFile());
    }

    {
        AppState appState (temp.getChildFile ("settings2.xml"));
        hxv::AudioEngine engine;
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

        EXPECT_NE (window.getStatusText(), "Loaded 2 expansion instruments");
        ASSERT_EQ (engine.getInstruments().getInstrumentCatalog().getSources().size(), 1u);
        EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().getItems().size(), 10u); // the analog presets and the two programs, not the text file
        EXPECT_TRUE (runUntil ([&] { return presetCount (engine) == 2; }));
        ASSERT_NE (window.getInstruments().getCatalogueLoader(), nullptr);
        EXPECT_TRUE (runUntil ([&] { return ! window.getInstruments().getCatalogueLoader()->isScanRunning(); }));
    }

    catalogueFile.deleteFile();
}
