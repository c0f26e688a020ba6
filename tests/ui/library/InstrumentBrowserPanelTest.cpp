/*
 * Feeds scan results as JSON to the instrument browser panel and checks the status line, the
 * category tabs and the cards that follow from them. The fixture gives every test a new panel with
 * a Recorder as listener, which logs choices, scan requests and added folders in one sequence.
 * Most tests start from scanResult, whose entries differ in category, tag and genre so that a
 * search or filter can tell them apart. Searches are set through searchFor, which takes effect at
 * once, or typed into the field, which needs a wait.
 */
#include "ui/library/InstrumentBrowserPanel.h"

#include "app/AppLookAndFeel.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
// One shared log for the three callbacks, so a test can also check that a folder is reported
// before the scan it causes.
struct Recorder : InstrumentBrowserPanel::Listener
{
    void instrumentChosen (const SampleLibraryEntry& e) override { calls.add ("chosen:" + e.displayName); }
    void instrumentScanRequested() override { calls.add ("scan"); }
    void instrumentFolderAdded (const juce::File& f) override { calls.add ("folder:" + f.getFileName()); }
    juce::StringArray calls;
};

// The parts are joined without any escaping, so name and path must not contain quotes. Tags and
// genres go inside the brackets as they are and have to arrive already quoted, as in "\"lofi\"".
juce::String entryJson (const char* name, const char* path, const char* tags = "", const char* genres = "")
{
    return juce::String ("{\"display_name\": \"") + name + "\", \"name\": \"" + name + "\", \"absolute_path\": \"" + path
           + "\", \"tags\": [" + tags + "], \"genre_hints\": [" + genres + "]}";
}

/** A scan result: drums and keys, one entry under both, three sources. */
juce::String scanResult (int count = 4)
{
    // The count is written separately from the entries, so a test can claim 0 while instruments
    // are present. By default it is 4: five entries, with the shared file listed twice. Keys come
    // before drums here, which lets a test see that the panel uses an order of its own.
    return "{\"count\": " + juce::String (count) + ", \"sources\": {\"a\": 1, \"b\": 2, \"c\": 3},"
           "\"instruments\": {"
           "\"keys\": [" + entryJson ("Dusty Rhodes", "/lib/Dusty Rhodes.wav", "\"lofi\"", "\"rnb\"") + ", "
           + entryJson ("Kick 808 Keys", "/lib/shared.wav") + "],"
           "\"drums\": [" + entryJson ("Kick 808", "/lib/Kick 808.wav", "\"808\"", "\"trap\"") + ", "
           + entryJson ("Kick 808 Keys", "/lib/shared.wav") + ", " + entryJson ("Snare", "/lib/Snare.wav") + "]}}";
}

/** What the field's change message runs, as each edit of the field does. */
void searchFor (InstrumentBrowserPanel& panel, const juce::String& text)
{
    // The false keeps setText from sending its own change message, so the handler runs once,
    // directly, and the cards can be checked without waiting.
    panel.getSearchField().setText (text, false);
    panel.getSearchField().onTextChange();
}

// Takes the names from the list's items rather than from card components, so rows scrolled out of
// view count too.
juce::StringArray cardNames (InstrumentBrowserPanel& panel)
{
    juce::StringArray names;
    auto& list = panel.getInstrumentList();
    for (int i = 0; i < list.getNumItems(); ++i)
        names.add (list.getItem (i).displayName);
    return names;
}

// Holds the panel by pointer so that its creation and destruction can be placed exactly between
// setting and clearing the default look and feel.
class InstrumentBrowserPanelTest : public ::testing::Test
{
protected:
    InstrumentBrowserPanelTest()
    {
        // Set before the panel is built, so its child components find this look and feel from the
        // start.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        panel = std::make_unique<InstrumentBrowserPanel> (nullptr);
        panel->setSize (860, 640);
        panel->addListener (&recorder);
    }
    ~InstrumentBrowserPanelTest() override
    {
        // Destroys the panel while the look and feel and the recorder it refers to still exist.
        // Left to the member order, it would go only after the default had been cleared in the
        // next line.
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    AppLookAndFeel lookAndFeel;
    Recorder recorder;
    std::unique_ptr<InstrumentBrowserPanel> panel;
};
} // namespace

// Fixes the layout at 860 x 640 from the top row down to the preview, before any scan has run.
TEST_F (InstrumentBrowserPanelTest, TheWindowSizeLaysTheRowsOutFromTheTop)
{
    EXPECT_EQ (panel->getSearchField().getY(), 49);
    EXPECT_EQ (panel->getScanButton().getRight(), 860 - 12);
    EXPECT_EQ (panel->getCategoryTabs().getBounds(), juce::Rectangle<int> (0, 112, 860, 36));
    EXPECT_EQ (panel->getInstrumentList().getY(), 174);
    EXPECT_EQ (panel->getPreview().getBounds(), juce::Rectangle<int> (0, 640 - 155, 860, 155));
    // The preview starts at 640 - 155 = 485, and the list ends 6 pixels above it.
    EXPECT_EQ (panel->getInstrumentList().getBottom(), 479);
    EXPECT_EQ (panel->getStatusText(), "Ready - click Scan or Add Folder... to browse your library");
    EXPECT_TRUE (panel->isLibraryEmpty());
}

// Follows one panel through several scans, so each result is applied on top of the category and
// tabs left by the last.
TEST_F (InstrumentBrowserPanelTest, AScanShowsItsProgressAndEndsWithTheResult)
{
    panel->beginScan (false);
    EXPECT_TRUE (panel->isScanning());
    EXPECT_EQ (panel->getScanButton().getButtonText(), "Scanning...");
    EXPECT_FALSE (panel->getScanButton().isEnabled());
    panel->beginScan (false); // nothing while one runs
    panel->beginScan (true);  // a forced one asks again
    // Three calls gave two requests: the first and the forced one.
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "scan", "scan" }));

    // The fraction becomes a percentage and the message loses its outer blanks.
    panel->onScanProgress (0.5f, " Reading kicks ");
    EXPECT_EQ (panel->getStatusText(), "50% - Reading kicks");
    // Without a message the general text is shown and no percentage, here even for a value above
    // 1.
    panel->onScanProgress (2.0f, "");
    EXPECT_EQ (panel->getStatusText(), "Scanning instrument library...");
    // While a scan runs, an empty list explains that it is scanning instead of saying that nothing
    // matched.
    panel->refreshList();
    EXPECT_TRUE (panel->getInstrumentList().getEmptyText().startsWith ("Scanning configured instrument"));

    panel->applyScanResult (scanResult());
    EXPECT_FALSE (panel->isScanning());
    EXPECT_EQ (panel->getScanButton().getButtonText(), "Scan");
    EXPECT_EQ (panel->getStatusText(), "Loaded 4 instruments from 3 folders");
    EXPECT_EQ (panel->getStatusColour().getARGB(), 0xff4caf50u);
    EXPECT_EQ (cardNames (*panel).joinIntoString (","), "Kick 808,Kick 808 Keys,Snare"); // drums stayed current

    // A scan that found nothing says so, whatever the instruments hold.
    panel->applyScanResult (scanResult (0));
    EXPECT_EQ (panel->getStatusText(), "0 instruments found - click 'Add Folder...' to select your sample/expansion directory");
    EXPECT_EQ (panel->getStatusColour().getARGB(), 0xffffc107u);

    // Both arrays are empty, yet the status says 1, because the number comes from the count field.
    // With a single source the word is "folder".
    panel->applyScanResult ("{\"count\": 1, \"sources\": {\"a\": 1}, \"instruments\": {\"bass\": [], \"keys\": []}}");
    EXPECT_EQ (panel->getStatusText(), "Loaded 1 instruments from 1 folder");
    EXPECT_EQ (panel->getCurrentCategory(), "bass"); // drums is gone: the first key
    EXPECT_EQ (panel->getCategoryTabs().getSelectedCategory(), "bass");

    // Unreadable text changes the status but leaves the current category as it was.
    panel->applyScanResult ("not json");
    EXPECT_EQ (panel->getStatusText(), "Invalid instrument data received from backend");
    EXPECT_EQ (panel->getCurrentCategory(), "bass");

    panel->applyScanResult ("{\"categories\": [], \"count\": 1}");
    EXPECT_EQ (panel->getCategoryTabs().getNumTabs(), 9); // an empty array keeps the tabs
    // An empty object, unlike the empty array before it, counts as a real set of categories and
    // removes every tab.
    panel->applyScanResult ("{\"categories\": {}, \"count\": 1}");
    EXPECT_EQ (panel->getCategoryTabs().getNumTabs(), 0);

    panel->beginScan (true);
    // A failure without a message gets a general text, and the button is enabled again so that the
    // scan can be repeated.
    panel->onScanFailed ({});
    EXPECT_EQ (panel->getStatusText(), "Instrument scan could not complete");
    EXPECT_TRUE (panel->getScanButton().isEnabled());
}

// A result can name a file that holds the full data; the inline data then serves only when that
// file cannot be used.
TEST_F (InstrumentBrowserPanelTest, ResultsFromAManifestFileReplaceTheInlineOnes)
{
    testsupport::TempFolder temp;
    const auto manifest = temp.getChildFile ("manifest.json");
    manifest.replaceWithText ("{\"count\": 2, \"instruments\": {\"fx\": [" + entryJson ("Riser", "/lib/Riser.wav") + "]}}");

    panel->applyScanResult ("{\"count\": 9, \"manifest_path\": \"" + manifest.getFullPathName()
                            + "\", \"instruments\": {\"keys\": []}}");
    // The 2 comes from the file and not from the inline 9. The file lists no sources, so the
    // status leaves out the folders.
    EXPECT_EQ (panel->getStatusText(), "Loaded 2 instruments");
    EXPECT_EQ (panel->getCurrentCategory(), "fx");
    EXPECT_EQ (cardNames (*panel), juce::StringArray ("Riser"));

    // The named file does not exist, so the inline instruments are used.
    panel->applyScanResult ("{\"count\": 1, \"manifest_path\": \"" + temp.getChildFile ("gone.json").getFullPathName()
                            + "\", \"instruments\": {\"keys\": [" + entryJson ("Keys", "/lib/k.wav") + "]}}");
    EXPECT_EQ (cardNames (*panel), juce::StringArray ("Keys"));
}

// It types into the search field, so it runs on a display of its own.
TEST_F (InstrumentBrowserPanelTest, SearchTabsAndTheGenreFilterChooseTheCardsOnItsOwnDisplay)
{
    panel->applyScanResult (scanResult());
    testsupport::UserInput::showOnDesktop (*panel);

    // A search looks through every category, while without one the current tab, drums, supplies
    // the cards. LOFI shows that tags are searched and case is ignored. The genre filter applies
    // on top of either: "rhodes" finds an entry with the genre rnb, so "trap" removes it.
    const struct
    {
        const char* search;
        const char* genre;
        const char* names;
    } cases[] = {
        { "kick 808", "", "Kick 808,Kick 808 Keys" },   // drums come first; the shared file is listed once
        { "   ", "", "Kick 808,Kick 808 Keys,Snare" }, // blanks: no search, the drums tab
        { "\"kick 808\"", "", "" },                      // quotes stay part of the token
        { "LOFI", "", "Dusty Rhodes" },
        { "", "TRAP", "Kick 808" },
        { "rhodes", "trap", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.search) + " / " + c.genre);
        // Both values are set for every case, so nothing carries over from the case before.
        panel->setGenreFilter (c.genre);
        searchFor (*panel, c.search);
        EXPECT_EQ (cardNames (*panel).joinIntoString (","), c.names);
    }

    // Typed into the field, key by key.
    panel->setGenreFilter ({});
    searchFor (*panel, {});
    ASSERT_TRUE (testsupport::UserInput::clickToFocus (panel->getSearchField()));
    testsupport::UserInput::type (*panel, "snare");
    // Typed text reaches the panel through a change message that arrives later, unlike searchFor,
    // so the cards are waited for.
    ASSERT_TRUE (testsupport::runUntil ([&] { return cardNames (*panel) == juce::StringArray ("Snare"); }));
    EXPECT_EQ (panel->getStatusText(), "Showing 1 matches across all categories (clear Search to browse by tab)");
    searchFor (*panel, "zzz");
    EXPECT_TRUE (panel->getInstrumentList().getEmptyText().startsWith ("No instruments match \"zzz\" across any category."));

    // Browsing by tab.
    searchFor (*panel, {});
    // The result brought no categories of its own, so the nine default tabs remain and index 3 is
    // Keys.
    testsupport::UserInput::click (*panel->getCategoryTabs().getTab (3)); // Keys
    EXPECT_EQ (panel->getCurrentCategory(), "keys");
    EXPECT_EQ (panel->getStatusText(), "Browsing 2 keys instruments");
    testsupport::UserInput::click (*panel->getCategoryTabs().getTab (1)); // Bass: not in the result
    // A tab can exist without instruments in the result. The message then uses the tab's display
    // name, where the browsing status used the id.
    EXPECT_EQ (panel->getStatusText(), "No manual-browse instruments loaded for Bass");
}

TEST_F (InstrumentBrowserPanelTest, AClickPreviewsADoubleClickChoosesAndAFolderStartsAScan)
{
    panel->applyScanResult (scanResult());
    testsupport::UserInput::showOnDesktop (*panel);
    auto& list = panel->getInstrumentList();
    ASSERT_EQ (list.getNumItems(), 3);

    // A single click fills the preview and the status but tells the listener nothing; the log
    // below holds the double click alone.
    testsupport::UserInput::click (*list.getCardForRow (0));
    // The entries name no source, and the panel shows them as Local.
    EXPECT_EQ (panel->getStatusText(), "Previewing manual browse selection: Kick 808 (Local)");
    EXPECT_EQ (panel->getPreview().getNameText(), "Kick 808");
    testsupport::writeSnapshot (*panel, "InstrumentBrowser_860x640");

    testsupport::UserInput::doubleClick (*list.getCardForRow (2));
    EXPECT_EQ (panel->getStatusText(), "Chosen from manual browse: Snare (Local)");
    EXPECT_EQ (recorder.calls, juce::StringArray ("chosen:Snare"));

    // A new result leaves the preview showing what it last received.
    panel->applyScanResult (scanResult());
    EXPECT_EQ (panel->getPreview().getNameText(), "Snare");

    testsupport::TempFolder temp;
    // The folder was never created, so the panel ignores it and reports neither a folder nor a
    // scan.
    panel->folderChosen (temp.getChildFile ("missing"));
    EXPECT_EQ (recorder.calls.size(), 1);
    panel->folderChosen (temp.getFolder());
    // The folder is announced before the scan is requested, so a listener knows about it by the
    // time it starts scanning.
    EXPECT_EQ (recorder.calls[1], "folder:" + temp.getFolder().getFileName());
    EXPECT_EQ (recorder.calls[2], "scan");
    EXPECT_TRUE (panel->isScanning());
}
