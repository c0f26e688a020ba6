#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "main/MainComponentTestSupport.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/ShownMenus.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/DisplayInput.h"
#include "support/UserInput.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using testsupport::runUntil;
using testsupport::UserInput;

/** Counts what the panel asks of its owner, beside the window that answers it. */
struct PanelRequests : ExpansionBrowserPanel::Listener
{
    void catalogPreferenceChanged (const juce::String& id) override { preferences.add (id); }
    void vst3ScanRequested() override { ++vst3Scans; }
    void resolveExpansionInstrument (const juce::String& name, const juce::String& genre) override { resolves.add (name + "/" + genre); }
    void packFolderIndexed (const juce::String& path, bool copied) override { indexed.add (path + (copied ? " copied" : " in place")); }
    void importExpansion (const juce::String& path) override { imports.add (path); }

    juce::StringArray preferences, resolves, indexed, imports;
    int vst3Scans = 0;
};

/** The window on the desktop at 1100x700 with the expansions open, over an empty catalogue. */
struct ExpansionsOnDesktop
{
    ExpansionsOnDesktop()
    {
        window.setSize (1100, 700);
        UserInput::showOnDesktop (window);
        window.openToolWindow (MainComponent::expansionPacksWindowId);
    }

    testsupport::TempFolder temp;
    const bool catalogueCleared = hxv::getInstrumentCatalogFile().deleteFile(); // before the engine reads it
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    MainComponent window { appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};

/** Opens a menu the way the user does. A menu that the window manager's focus hand-over between
    the two windows closed again at once is opened anew, as the user would click again. */
bool openMenu (const std::function<void()>& open)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        open();
        if (testsupport::waitForShownMenu (4000))
            return true;
    }
    return false;
}

void clickRow (ExpansionInstrumentList& table, int row, bool right = false)
{
    auto& list = table.getTable();
    const auto area = list.getRowPosition (row, true);
    if (right)
        UserInput::rightClick (list, area.getCentre());
    else
        UserInput::click (list, area.getCentre());
}

int rowNamed (ExpansionInstrumentList& table, const juce::String& name)
{
    for (int i = 0; i < table.getNumVisibleRows(); ++i)
        if (table.getRow (i).displayName == name)
            return i;
    return -1;
}

juce::String overridesInFile()
{
    const auto json = juce::JSON::parse (hxv::getInstrumentCatalogFile());
    return juce::JSON::toString (json.getProperty ("user_overrides", {}), true);
}

} // namespace

// Tools > Expansions shows the catalogue by pack; favourite, pin and re-tag from the buttons and
// the row menu each save an override at once and tell the window; an imported pack is walked in
// the background and listed under its own card.
TEST (MainComponentExpansionBrowser, ToolsOpensTheCatalogueWhoseCurationIsSavedAtOnceMovingThePointer)
{
    testsupport::TempFolder temp;
    hxv::getInstrumentCatalogFile().deleteFile();
    hxv::getInstrumentLibraryDir().deleteRecursively();

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    auto& panel = *window.getExpansionBrowser();
    PanelRequests requests;
    panel.addListener (&requests);
    testsupport::DisplayInput display;

    const struct
    {
        int width, height;
        const char* name;
    } sizes[] = { { 1100, 700, "ExpansionBrowser_1100x700" }, { 1920, 1080, "ExpansionBrowser_1920x1080" } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        window.setSize (size.width, size.height);
        UserInput::showOnDesktop (window);

        // Through the display, as a user's hand opens the menu: the window manager's focus change
        // comes with the press itself.
        display.click (window.getTransportBar()->toolsButton);
        ASSERT_TRUE (testsupport::waitForShownMenu());
        ASSERT_TRUE (testsupport::chooseShownMenuItem ("Expansions"));
        ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().empty(); }, 30000));
        ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getExpansionPacksWindow() != nullptr
                                            && window.getInstruments().getExpansionPacksWindow()->isShowing(); }, 30000));
        auto& toolWindow = *window.getInstruments().getExpansionPacksWindow();
        EXPECT_EQ (toolWindow.getName(), "Expansion Packs");
        EXPECT_EQ (panel.getWidth(), 900);
        EXPECT_EQ (panel.getHeight(), 660);
        testsupport::writeSnapshotWithMenus (window, juce::String (size.name) + "_window");

        if (&size != &sizes[0])
        {
            testsupport::writeSnapshotWithMenus (toolWindow, juce::String (size.name) + "_panel");
            toolWindow.setVisible (false);
            continue;
        }

        // A new catalogue: two cards and the eight analog presets.
        auto& cards = panel.getExpansionList();
        ASSERT_EQ (cards.getNumCards(), 2);
        EXPECT_EQ (cards.getCard (0)->getManifest().name, "All Packs");
        EXPECT_EQ (cards.getCard (0)->getManifest().instrumentCount, 8);
        EXPECT_EQ (cards.getCard (1)->getManifest().targetGenres[0], "Built-in VA Synth");
        EXPECT_FALSE (cards.getCard (1)->getEnableToggle().isVisible());
        EXPECT_EQ (panel.getStatusText(),
                   "Showing 8 catalog instruments (right-click any row to Favorite, Pin Default, or Re-Tag).");
        EXPECT_FALSE (panel.getFavoriteButton().isEnabled());

        // Favourite with the button.
        auto& table = panel.getInstrumentTable();
        const int padRow = rowNamed (table, "Warm Analog Pad");
        ASSERT_GT (padRow, 0) << "the favourite moves up to the first row";
        const auto padId = table.getRow (padRow).id;
        clickRow (table, padRow);
        ASSERT_TRUE (runUntil ([&] { return panel.getFavoriteButton().isEnabled(); }));
        UserInput::click (panel.getFavoriteButton());
        ASSERT_EQ (requests.preferences, juce::StringArray (padId));
        EXPECT_TRUE (overridesInFile().contains (padId));
        EXPECT_TRUE (engine.getInstruments().getInstrumentCatalog().findItem (padId)->favorite);
        EXPECT_EQ (window.getStatusText(), "Saved catalog preference: " + padId);

        // The favourite now leads the table and is still the one selected; pin it as the default
        // for its role.
        ASSERT_EQ (table.getRow (0).id, padId);
        ASSERT_TRUE (table.getSelectedRow().has_value());
        EXPECT_EQ (table.getSelectedRow()->id, padId);
        UserInput::click (panel.getPinButton());
        EXPECT_EQ (requests.preferences.size(), 2);
        EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().findItem (padId)->pinned_role, "warm_pad");
        ASSERT_EQ (table.getRow (0).id, padId);
        EXPECT_EQ (table.getSelectedRow()->id, padId);
        EXPECT_EQ (panel.getPinButton().getButtonText(), "Unpin");
        EXPECT_EQ (table.getCellText (0, 1), "[*] Warm Analog Pad [PIN:warm_pad]");

        // Re-tag with the button's menu.
        ASSERT_TRUE (panel.getRetagButton().isEnabled());
        ASSERT_TRUE (openMenu ([&] { UserInput::click (panel.getRetagButton()); }));
        testsupport::writeSnapshotWithMenus (toolWindow, juce::String (size.name) + "_retag_menu");
        ASSERT_TRUE (testsupport::chooseShownMenuItem ("Strings"));
        ASSERT_TRUE (runUntil ([&] { return requests.preferences.size() == 3 && UserInput::openMenuWindows().empty(); }, 10000));
        EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().findItem (padId)->family, "Strings");
        EXPECT_TRUE (overridesInFile().contains ("\"family\": \"Strings\""));

        // The row's own menu: unpin.
        ASSERT_TRUE (openMenu ([&] { clickRow (table, 0, true); }));
        EXPECT_TRUE (testsupport::shownMenuItems().contains ("Unpin Default (warm_pad)"));
        testsupport::writeSnapshotWithMenus (toolWindow, juce::String (size.name) + "_row_menu");
        ASSERT_TRUE (testsupport::chooseShownMenuItem ("Unpin Default (warm_pad)"));
        ASSERT_TRUE (runUntil ([&] { return requests.preferences.size() == 4 && UserInput::openMenuWindows().empty(); }, 10000));
        EXPECT_EQ (engine.getInstruments().getInstrumentCatalog().findItem (padId)->pinned_role, "");

        // A double-click gives the instrument to the selected track.
        UserInput::doubleClick (table.getTable(), table.getTable().getRowPosition (0, true).getCentre());
        ASSERT_TRUE (runUntil (
            [&]
            {
                return appState.getProjectState()
                           .getTracks()
                           .getTrack (0)[Project::IDs::instrumentId]
                           .toString()
                       == padId;
            }));
        EXPECT_EQ (window.getStatusText(),
                   "Loaded Warm Analog Pad on Track 1: "
                       + appState.getProjectState().getTracks().getTrack (0)[Project::IDs::name].toString());

        // A family button narrows the table.
        UserInput::click (*panel.getFamilyButton ("Bass"));
        EXPECT_EQ (panel.getStatusText(),
                   "Showing 1 catalog instruments [Bass] (right-click any row to Favorite, Pin Default, or Re-Tag).");
        UserInput::click (*panel.getFamilyButton ("All"));

        // Scan VST3 pressed twice before the window answers asks once; the answer ends the scan.
        panel.scanVst3Clicked();
        panel.scanVst3Clicked();
        EXPECT_EQ (requests.vst3Scans, 1);
        ASSERT_TRUE (runUntil ([&] { return panel.getScanVst3Button().isEnabled(); }, 30000)) << panel.getStatusText();
        EXPECT_EQ (panel.getScanVst3Button().getButtonText(), "Scan VST3");

        // The resolution box sends nothing for a blank name, and the trimmed name with the genre.
        auto& resolution = panel.getResolutionPanel();
        ASSERT_TRUE (UserInput::clickToFocus (resolution.getNameBox()));
        UserInput::type (resolution.getNameBox(), "   ");
        UserInput::click (resolution.getResolveButton());
        EXPECT_EQ (resolution.getResultLine().getText(), "Resolution failed");
        EXPECT_TRUE (requests.resolves.isEmpty());
        UserInput::click (resolution.getNameBox());
        UserInput::type (resolution.getNameBox(), "krar  ");
        EXPECT_EQ (resolution.getNameBox().getText(), "   krar  ") << resolution.getNameBox().hasKeyboardFocus (true);
        UserInput::click (resolution.getResolveButton());
        EXPECT_EQ (requests.resolves, juce::StringArray ("krar/trap"));
        panel.showResolutionResult (R"({"path": "/x/krar.sfz", "name": "Krar", "source": "Ethio", "match_type": "exact", "confidence": 1.0})");
        EXPECT_EQ (resolution.getSourceLine().getText(), "Matched via exact (100%)");

        // Import a pack with the copy toggle on; it is walked in the background.
        const auto pack = temp.getChildFile ("Dusty Keys");
        ASSERT_TRUE (testsupport::writeFiles (pack, { "Keys/Rhodes_C1.wav", "Keys/Rhodes_C2.wav", "Keys/Rhodes_C3.wav", "Keys/Rhodes_C4.wav",
                            "Keys/Rhodes_C5.wav", "Keys/Rhodes_C6.wav", "Keys/Rhodes_C7.wav", "Drums/Kick.wav" }, "RIFF data"));
        UserInput::click (panel.getCopyToggle());
        panel.importChosenFolder (pack);
        EXPECT_TRUE (panel.getCancelScanButton().isVisible());
        ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
        EXPECT_EQ (panel.getStatusText(), "Imported 2 instruments from Dusty Keys (copied to Orvane Library).");
        EXPECT_EQ (requests.indexed, juce::StringArray (pack.getFullPathName() + " copied"));
        EXPECT_EQ (requests.imports, juce::StringArray (pack.getFullPathName()));
        EXPECT_TRUE (hxv::getInstrumentLibraryDir().getChildFile ("Dusty Keys/Drums/Kick.wav").existsAsFile());
        EXPECT_EQ (panel.getPackFilterId(), "pack:Dusty Keys");
        ASSERT_EQ (cards.getNumCards(), 3);
        EXPECT_EQ (cards.getSelectedCard(), cards.getCard (2));
        EXPECT_EQ (cards.getCard (2)->getManifest().targetGenres[0], "Orvane Library Copy");
        EXPECT_EQ (table.getNumVisibleRows(), 2);
        EXPECT_TRUE (appState.getLastInstrumentPath().contains (pack.getFullPathName()));
        testsupport::writeSnapshotWithMenus (toolWindow, juce::String (size.name) + "_panel");

        // Refresh with nothing changed.
        UserInput::click (panel.getRefreshButton());
        ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
        EXPECT_EQ (panel.getStatusText(), "Catalog up to date (all source folders unchanged).");
        toolWindow.setVisible (false);
    }

    panel.removeListener (&requests);
}

// A cancelled import adds nothing and says so.
TEST (MainComponentExpansionBrowserOnItsOwnDisplay, ACancelledImportLeavesTheCatalogueAsItWas)
{
    ExpansionsOnDesktop shown;
    auto& temp = shown.temp;
    auto& engine = shown.engine;
    auto& panel = *shown.window.getExpansionBrowser();

    const auto pack = temp.getChildFile ("Big");
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (pack.getChildFile ("f" + juce::String (i / 30) + "/s" + juce::String (i) + ".wav").create());

    PanelRequests requests;
    panel.addListener (&requests);
    panel.importChosenFolder (pack);
    // A scan of a folder this small ends before a hand could reach Cancel: it is pressed at once.
    ASSERT_TRUE (panel.getCancelScanButton().isShowing());
    // The panel's own cancel, at once: a click could arrive after the finished scan is applied.
    panel.cancelPackScan();
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_EQ (panel.getStatusText(), "Scan of Big cancelled; the catalog is unchanged.");
    EXPECT_TRUE (engine.getInstruments().getInstrumentCatalog().getSources().empty());
    EXPECT_TRUE (requests.indexed.isEmpty());
    EXPECT_FALSE (panel.getCancelScanButton().isVisible());
    panel.removeListener (&requests);
}

// Refresh finds a pack that changed within one second and kept its file count: the folder's
// times are read to the millisecond.
TEST (MainComponentExpansionBrowser, RefreshFindsAChangeWithinOneSecondThatKeepsTheFileCount)
{
    ExpansionsOnDesktop shown;
    auto& temp = shown.temp;
    auto& panel = *shown.window.getExpansionBrowser();

    const auto pack = temp.getChildFile ("Tape Keys");
    ASSERT_TRUE (testsupport::writeFiles (pack, { "Keys/Tape Piano.wav" }, "RIFF data"));
    const auto sample = pack.getChildFile ("Keys/Tape Piano.wav");
    // A time ahead of the folders' own, so the sample's is the newest in the pack.
    const auto second = (::time_t) (juce::Time::currentTimeMillis() / 1000 + 3600);
    const auto touch = [&sample, second] (long milliseconds)
    {
        const struct timespec times[2] = { { second, milliseconds * 1000000L }, { second, milliseconds * 1000000L } };
        return ::utimensat (AT_FDCWD, sample.getFullPathName().toRawUTF8(), times, 0) == 0;
    };
    ASSERT_TRUE (touch (100));

    panel.importChosenFolder (pack);
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_EQ (panel.getStatusText(), "Imported 1 instruments from Tape Keys (zero-copy).");

    UserInput::click (panel.getRefreshButton());
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_EQ (panel.getStatusText(), "Catalog up to date (all source folders unchanged).");

    ASSERT_TRUE (touch (600));
    UserInput::click (panel.getRefreshButton());
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    EXPECT_EQ (panel.getStatusText(), "Refreshed 1 modified source folder(s).");
    hxv::getInstrumentCatalogFile().deleteFile();
}

// A sample renamed on disk where another sample's time is the pack's newest leaves the folder's
// newest time and file count as they were: the stale entry says it is gone rather than that it was
// activated, and Refresh lists the file under its new name.
TEST (MainComponentExpansionBrowser, RefreshFindsARenamedSampleAndTheStaleEntrySaysItIsGone)
{
    ExpansionsOnDesktop shown;
    auto& temp = shown.temp;
    auto& panel = *shown.window.getExpansionBrowser();
    auto& table = panel.getInstrumentTable();

    const auto pack = temp.getChildFile ("Tape Keys");
    ASSERT_TRUE (testsupport::writeFiles (pack, { "Keys/Tape Piano.wav", "Bass/Round Bass.wav" }, "RIFF data"));
    // A time ahead of the folders' own, so this sample's is the newest in the pack.
    const auto ahead = (::time_t) (juce::Time::currentTimeMillis() / 1000 + 3600);
    const struct timespec times[2] = { { ahead, 0 }, { ahead, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, pack.getChildFile ("Keys/Tape Piano.wav").getFullPathName().toRawUTF8(), times, 0), 0);

    panel.importChosenFolder (pack);
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning(); }, 20000));
    ASSERT_GE (rowNamed (table, "Round Bass"), 0);

    ASSERT_TRUE (pack.getChildFile ("Bass/Round Bass.wav").moveFileTo (pack.getChildFile ("Bass/Deep Bass.wav")));
    const auto statusBefore = shown.window.getStatusText();
    UserInput::doubleClick (table.getTable(), table.getTable().getRowPosition (rowNamed (table, "Round Bass"), true).getCentre());
    ASSERT_TRUE (runUntil ([&] { return panel.getStatusText().startsWith ("Not found on disk: Round Bass.wav"); }, 10000))
        << panel.getStatusText();
    EXPECT_EQ (shown.window.getStatusText(), statusBefore) << "nothing was sent to a track";

    UserInput::click (panel.getRefreshButton());
    ASSERT_TRUE (runUntil ([&] { return ! panel.isPackScanRunning()
                                        && panel.getStatusText().startsWith ("Refreshed"); }, 20000))
        << panel.getStatusText();
    EXPECT_EQ (panel.getStatusText(), "Refreshed 1 modified source folder(s).");
    EXPECT_EQ (rowNamed (table, "Round Bass"), -1);
    EXPECT_GE (rowNamed (table, "Deep Bass"), 0);
    testsupport::writeSnapshot (panel, "expansions_refresh_after_rename");
    hxv::getInstrumentCatalogFile().deleteFile();
}
