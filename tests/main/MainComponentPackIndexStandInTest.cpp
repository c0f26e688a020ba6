#include "main/MainComponent.h"

#include "../instruments/SampleFiles.h"
#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** Seven samples named C1 to C7, the way sample packs ship a played instrument. */
void writeNoteNamedFolder (const juce::File& folder, const juce::String& stem)
{
    ASSERT_TRUE (folder.createDirectory());
    for (int octave = 1; octave <= 7; ++octave)
        instrumenttest::writeConstantWav (folder.getChildFile (stem + "_C" + juce::String (octave) + ".wav"),
                                          { 0.25f }, 24000, 48000.0);
}

juce::String multisampleItemId (const hxv::InstrumentCatalog& catalog)
{
    for (const auto& item : catalog.getItems())
        if (item.source_type == "multisample_folder")
            return item.id;
    return {};
}

int trackNamed (Project::ProjectState& project, const juce::String& name)
{
    for (int i = 0; i < 64; ++i)
        if (project.getTracks().getTrack (i).isValid()
            && project.getTracks().getTrack (i)[IDs::name].toString() == name)
            return i;
    return -1;
}

/** What the engine plays over a few blocks, pulled as a device would; the loudest block's RMS. */
float loudestBlock (hxv::AudioEngine& engine, int blocks)
{
    float loudest = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::AudioSourceChannelInfo info (&buffer, 0, 512);
        engine.getNextAudioBlock (info);
        loudest = juce::jmax (loudest, buffer.getRMSLevel (0, 0, 512));
    }
    return loudest;
}
} // namespace

// A pack imported in Tools > Expansions is announced to the backend's catalogue, and its folder of
// note-named samples is one instrument a track header's picker loads and plays. The Tools menu needs
// the display's focus, which another test's window could take on a shared display.
TEST (MainComponentPackIndexStandIn, AnImportedPackReachesTheBackendAndItsSampleFolderPlaysOnATrackOnItsOwnDisplay)
{
    hxv::getInstrumentCatalogFile().deleteFile();
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    auto& engine = rig.engine;
    auto& project = rig.appState.getProjectState();
    window.getInstruments().setCatalogTargets (rig.backend.getEndpoint ("/jsonrpc"), rig.temp.getChildFile ("vst3_plugins.xml"));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    project.newProject();
    project.getTracks().addMidiTrack ("Keys", {}, false);
    const int keys = trackNamed (project, "Keys");
    ASSERT_GE (keys, 0);

    const auto pack = rig.temp.getChildFile ("Grand Keys");
    writeNoteNamedFolder (pack.getChildFile ("Piano"), "Piano");

    UserInput::click (window.getTransportBar()->toolsButton);
    ASSERT_TRUE (testsupport::waitForShownMenu());
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Expansions"));
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getExpansionPacksWindow() != nullptr
                                        && window.getInstruments().getExpansionPacksWindow()->isShowing(); }));
    auto& panel = *window.getExpansionBrowser();
    ASSERT_FALSE (panel.getCopyToggle().getToggleState());
    panel.importChosenFolder (pack); // what the folder chooser hands over
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_TRUE (runUntil ([&] { return rig.backend.getLog().contains ("catalog/import " + pack.getFullPathName() + " copy=false"); },
                           20000))
        << rig.backend.getLog();
    window.getInstruments().getExpansionPacksWindow()->setVisible (false);

    // The header's picker lists the folder as one instrument; choosing it loads it off the message thread.
    const auto id = multisampleItemId (engine.getInstruments().getInstrumentCatalog());
    ASSERT_TRUE (id.startsWith ("multisample_folder:grand_keys:")) << id;
    auto& header = *window.getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (keys);
    ASSERT_TRUE (testsupport::chooseCatalogueInstrument (header, id)) << "the picker offers the folder";

    const int slot = getTrackMidiChannel (project, keys);
    ASSERT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slot) == id; }, 20000)) << engine.getInstruments().getTrackInstrumentId (slot);
    const auto loadedOnKeys = " on Track " + juce::String (keys + 1) + ": Keys (Live Mix)";
    EXPECT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Loaded ") && window.getStatusText().endsWith (loadedOnKeys); },
                           20000))
        << window.getStatusText();
    EXPECT_EQ (project.getTracks().getTrack (keys)[IDs::instrumentId].toString(), id);

    engine.getNoteRouting().playNoteForDuration (slot, 72, 0.9f, 0.5f);
    EXPECT_GT (loudestBlock (engine, 20), 1.0e-3f) << "the chosen instrument sounds";

    testsupport::writeSnapshot (window, "MainComponentPackIndex_multisample_1100x700");
    window.setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (window, "MainComponentPackIndex_multisample_1920x1080");
    hxv::getInstrumentCatalogFile().deleteFile();
}

// At start the window checks the known pack folders on a worker and merges what changed: a pack
// that gained a folder of note-named samples since it was indexed lists it, and the file is saved.
TEST (MainComponentPackIndexStandIn, TheStartUpReindexMergesAChangedPackAndSavesIt)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("Strings Pack");
    ASSERT_TRUE (pack.createDirectory());
    {
        hxv::InstrumentCatalog catalog;
        catalog.applyPackScan (pack, "Strings Pack", false, { 1, 1 }, {});
        ASSERT_TRUE (catalog.save (hxv::getInstrumentCatalogFile()));
    }
    writeNoteNamedFolder (pack.getChildFile ("Violins"), "Violins");

    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    ASSERT_NE (window.getInstruments().getCatalogueLoader(), nullptr);
    EXPECT_TRUE (multisampleItemId (rig.engine.getInstruments().getInstrumentCatalog()).isEmpty()) << "the walk has not been merged yet";

    ASSERT_TRUE (runUntil ([&] { return ! window.getInstruments().getCatalogueLoader()->isScanRunning(); }, 30000));
    const auto id = multisampleItemId (rig.engine.getInstruments().getInstrumentCatalog());
    EXPECT_TRUE (id.startsWith ("multisample_folder:strings_pack:")) << id;
    ASSERT_EQ (rig.engine.getInstruments().getInstrumentCatalog().getSources().size(), 1u);
    EXPECT_GT (rig.engine.getInstruments().getInstrumentCatalog().getSources()[0].file_count, 1);

    hxv::InstrumentCatalog saved;
    ASSERT_TRUE (saved.load (hxv::getInstrumentCatalogFile()));
    EXPECT_NE (saved.findItem (id), nullptr) << "the merged scan was saved";
    hxv::getInstrumentCatalogFile().deleteFile();
}

// Closing the window while the start-up walk runs cancels it: nothing is merged or saved.
TEST (MainComponentPackIndexStandIn, QuittingDuringTheStartUpWalkLeavesTheCatalogueFileAsItWas)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("Big Pack");
    for (int folder = 0; folder < 20; ++folder)
        writeNoteNamedFolder (pack.getChildFile ("Keys " + juce::String (folder)), "Keys");
    {
        hxv::InstrumentCatalog catalog;
        catalog.applyPackScan (pack, "Big Pack", false, { 1, 1 }, {});
        ASSERT_TRUE (catalog.save (hxv::getInstrumentCatalogFile()));
    }
    const auto before = hxv::getInstrumentCatalogFile().loadFileAsString();

    {
        testsupport::StandInWindow rig;
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        ASSERT_NE (rig.window->getInstruments().getCatalogueLoader(), nullptr);
        rig.window.reset(); // before the message loop could merge anything
    }

    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (hxv::getInstrumentCatalogFile().loadFileAsString(), before);
    hxv::getInstrumentCatalogFile().deleteFile();
}

// With "Copy into Orvane Library" on, an import is its library copy alone: one source, each
// instrument listed once, and one announcement to the backend's catalogue.
TEST (MainComponentPackIndexStandIn, ACopiedImportIsOneSourceListedOnceAndAnnouncedOnce)
{
    hxv::getInstrumentCatalogFile().deleteFile();
    hxv::getInstrumentLibraryDir().deleteRecursively();
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    window.getInstruments().setCatalogTargets (rig.backend.getEndpoint ("/jsonrpc"), rig.temp.getChildFile ("vst3_plugins.xml"));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << rig.backend.getLog();

    const auto pack = rig.temp.getChildFile ("Grand Keys");
    writeNoteNamedFolder (pack.getChildFile ("Piano"), "Piano");

    window.openToolWindow (MainComponent::expansionPacksWindowId);
    auto& panel = *window.getExpansionBrowser();
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000)); // the check of known folders on opening
    UserInput::click (panel.getCopyToggle());
    ASSERT_TRUE (panel.getCopyToggle().getToggleState());
    panel.importChosenFolder (pack); // what the folder chooser hands over
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_EQ (panel.getStatusText(), "Imported 1 instruments from Grand Keys (copied to Orvane Library).");

    const auto& catalog = rig.engine.getInstruments().getInstrumentCatalog();
    ASSERT_EQ (catalog.getSources().size(), 1u);
    EXPECT_TRUE (catalog.getSources()[0].copied_to_library);
    EXPECT_TRUE (juce::File (catalog.getSources()[0].root_path).isAChildOf (hxv::getInstrumentLibraryDir()));
    int folders = 0;
    for (const auto& item : catalog.getItems())
        folders += item.source_type == "multisample_folder" ? 1 : 0;
    EXPECT_EQ (folders, 1) << "the piano is listed once";
    EXPECT_EQ (panel.getInstrumentTable().getNumVisibleRows(), 1);

    EXPECT_TRUE (runUntil ([&] { return rig.backend.getLog().contains ("catalog/import " + pack.getFullPathName() + " copy=true"); },
                           20000))
        << rig.backend.getLog();
    // Every announcement has been answered by now: there is no second one still on its way.
    JsonRpcClient::waitForCallsInFlight (20000);
    int imports = 0;
    for (const auto& line : juce::StringArray::fromLines (rig.backend.getLog()))
        imports += line.contains ("catalog/import /") ? 1 : 0;
    EXPECT_EQ (imports, 1) << rig.backend.getLog();

    window.getInstruments().getExpansionPacksWindow()->setVisible (false);
    hxv::getInstrumentCatalogFile().deleteFile();
    hxv::getInstrumentLibraryDir().deleteRecursively();
}

// Expansion Packs' Refresh with no pack folder says there is nothing to refresh, and the backend's
// answer to a list request does not put the list's own count over it a moment later.
TEST (MainComponentPackIndexStandIn, RefreshWithNoPackFolderKeepsSayingSo)
{
    hxv::getInstrumentCatalogFile().deleteFile();
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    ASSERT_TRUE (rig.prepare (window, rig.temp.getChildFile ("out")));
    UserInput::showOnDesktop (window);

    window.openToolWindow (MainComponent::expansionPacksWindowId);
    auto& packs = *window.getExpansionBrowser();
    ASSERT_TRUE (runUntil ([&] { return packs.getRefreshButton().isShowing(); }, 30000));
    // The start-up list has come and gone.
    ASSERT_TRUE (runUntil ([&] { return packs.getStatusText().startsWith ("Showing"); }, 30000)) << packs.getStatusText();

    // The genres asked for when the link came up are in, so the next answer of that kind is ours.
    auto& bridge = *window.getOscBridge();
    ASSERT_TRUE (runUntil ([&] { return bridge.getHeardCount ("/genres_loaded") >= 1; }, 30000)) << rig.backend.getLog();

    const juce::String nothing ("No pack folders to refresh yet - import a pack or scan a folder first.");
    UserInput::click (packs.getRefreshButton());
    ASSERT_TRUE (runUntil ([&] { return packs.getStatusText() == nothing; }, 30000)) << packs.getStatusText();

    // The stand-in answers in turn: a list answer, had the Refresh asked for one, comes before the
    // answer to a request sent after it.
    const auto genresHeard = bridge.getHeardCount ("/genres_loaded");
    ASSERT_TRUE (bridge.requestGenres());
    ASSERT_TRUE (runUntil ([&] { return bridge.getHeardCount ("/genres_loaded") > genresHeard; }, 30000)) << rig.backend.getLog();
    EXPECT_EQ (packs.getStatusText(), nothing);
    testsupport::writeSnapshot (*packs.getTopLevelComponent(), "expansion-packs-refresh-no-folder");
}
