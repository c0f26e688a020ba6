/*
 * Drives a whole RecentFilesPanel over a temporary studio folder through clicks, searches, row
 * selections and resizes. A scan outlasts the call that starts it, so tests change the disk, ask
 * for a scan and then wait for an expected number of files before reading the list. Tests that
 * need files begin with fillStudio(), and their expected counts and rows build on its seven files.
 * Selection is checked by file as well as by row, because filters and newer files move the rows.
 */
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/RecentFilesFolderButton.h"
#include "ui/browser/StudioFilesTestSupport.h"
#include "ui/PostedMessages.h"

using namespace studiofilestest;
using testsupport::runUntil;

namespace
{
class RecentFilesPanelTest : public ::testing::Test
{
protected:
    // The starting size is wide enough for the full layout, with the search field beside the
    // buttons and the sidebar shown.
    RecentFilesPanelTest() { panel.setSize (1100, 640); }

    /** One project, two masters (one only through its folder), a song, two stems and an import. */
    void fillStudio()
    {
        // The numbers fall from 70 to 10 and the list shows the newest first, so it runs in the
        // reverse order of these calls: voice.wav on top, session.hxv last.
        writeFile (studio.getChildFile ("session.hxv"), 70, "<PROJECT/>");
        writeFile (studio.getChildFile ("song_master.wav"), 60);
        writeFile (studio.getChildFile ("exports/final.wav"), 50);
        writeFile (studio.getChildFile ("groove_90bpm.mid"), 40);
        writeFile (studio.getChildFile ("stems/bass.wav"), 30);
        writeFile (studio.getChildFile ("drum_stem.flac"), 20);
        writeFile (studio.getChildFile ("imports/voice.wav"), 10);
        panel.setStudioFolder (studio);
        // A failed ASSERT leaves only this function; the calling test carries on and reports its
        // own failures after it.
        ASSERT_TRUE (waitForScan (panel, 7));
    }

    juce::StringArray visibleNames()
    {
        juce::StringArray names;

        for (int i = 0; i < panel.getNumVisibleEntries(); ++i)
            names.add (panel.getVisibleEntry (i).file.getFileName());

        return names;
    }

    testsupport::TempFolder temp;
    juce::File studio = temp.getChildFile ("studio");
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    // Declared last because it is built from appState and engine. Members are destroyed in reverse
    // order, so the panel goes before both of them and before the folder it scans.
    RecentFilesPanel panel { appState, engine };
};
} // namespace

TEST_F (RecentFilesPanelTest, FilterButtonsCountEachKindAndFilterTheList)
{
    // This text is for a panel that has not been given a folder yet; a studio folder without files
    // gets a different one.
    EXPECT_EQ (panel.getEmptyLabel().getText(), "No files found.\nGenerate some music or import audio!");
    EXPECT_TRUE (panel.getEmptyLabel().isVisible());

    fillStudio();
    // Index 0 counts every file and the other five add up to it, 1 + 2 + 1 + 2 + 1 = 7, so each
    // file falls under exactly one kind.
    const int counts[] = { 7, 1, 2, 1, 2, 1 };

    for (int kind = 0; kind < 6; ++kind)
    {
        EXPECT_EQ (panel.getFilterButton (kind).getCount(), counts[kind]) << kind;
        EXPECT_EQ (panel.getFilterButton (kind).isActive(), kind == 0);
        EXPECT_EQ (panel.getFilterButton (kind).getTooltip(), "Filter by " + kindFilterName (kind));
    }

    EXPECT_EQ (visibleNames(), juce::StringArray ({ "voice.wav", "drum_stem.flac", "bass.wav", "groove_90bpm.mid",
                                                    "final.wav", "song_master.wav", "session.hxv" }));
    EXPECT_TRUE (panel.getFileList().isVisible());
    EXPECT_FALSE (panel.getEmptyLabel().isVisible());

    ASSERT_TRUE (clickAndWait (panel.getFilterButton (stemsAndTakes), [this] { return panel.getFilter() == stemsAndTakes; }));
    EXPECT_EQ (visibleNames(), juce::StringArray ({ "drum_stem.flac", "bass.wav" }));
    EXPECT_TRUE (panel.getFilterButton (stemsAndTakes).isActive());
    EXPECT_FALSE (panel.getFilterButton (allFiles).isActive());

    // The active filter clicked again changes nothing, selection included.
    panel.getFileList().selectRow (1);
    ASSERT_EQ (panel.getSelectedIndex(), 1);
    click (panel.getFilterButton (stemsAndTakes)); // read by the time the click returns
    EXPECT_EQ (panel.getSelectedIndex(), 1);

    ASSERT_TRUE (clickAndWait (panel.getFilterButton (allFiles), [this] { return panel.getFilter() == allFiles; }));
    EXPECT_EQ (panel.getNumVisibleEntries(), 7);
    // bass.wav was row 1 among the stems and is row 2 among all files. Keeping the bare row number
    // would have selected drum_stem.flac.
    EXPECT_EQ (panel.getSelectedIndex(), rowOf (panel, "bass.wav")); // the selection follows the file
}

TEST_F (RecentFilesPanelTest, SearchLooksThroughNamesFoldersLabelsAndBadgesAndTheEmptyTextSaysWhy)
{
    fillStudio();

    // names is in display order; empty is compared only when names has nothing in it.
    struct Case
    {
        const char* text;
        int filter;
        juce::StringArray names;
        const char* empty;
    };

    // "master" finds final.wav although neither its name nor its folder, exports, holds the word.
    // The spaces around "STEMS & takes" and its capitals must not matter. The last case leaves the
    // Projects filter on, and the steps after the loop depend on that.
    const Case cases[] = {
        { "master", 0, { "final.wav", "song_master.wav" }, "" },
        { "  STEMS & takes ", 0, { "drum_stem.flac", "bass.wav" }, "" },
        { "imports", 0, { "voice.wav" }, "" },
        { "Project", 0, { "session.hxv" }, "" }, // a project's genre
        { "foo", projects, {}, "No files matching \"foo\" in Projects." },
        { "", projects, { "session.hxv" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        panel.setFilter (c.filter);
        ASSERT_TRUE (searchFor (panel, c.text));
        EXPECT_EQ (visibleNames(), c.names);

        if (c.names.isEmpty())
        {
            EXPECT_EQ (panel.getEmptyLabel().getText(), c.empty);
            EXPECT_TRUE (panel.getEmptyLabel().isVisible());
            EXPECT_FALSE (panel.getFileList().isVisible());
        }
    }

    ASSERT_TRUE (searchFor (panel, {}));
    studio.getChildFile ("session.hxv").deleteFile();
    panel.rescan (true);
    // The 6 is the number of files found, not of rows shown: with session.hxv gone, the Projects
    // filter shows none of them.
    ASSERT_TRUE (waitForScan (panel, 6));
    EXPECT_EQ (panel.getEmptyLabel().getText(), "No files in Projects.");

    studio.deleteRecursively();
    // Made again so that the scan meets an empty folder rather than a missing one.
    studio.createDirectory();
    panel.rescan (true);
    ASSERT_TRUE (waitForScan (panel, 0));
    // With no files at all the text no longer names the filter, though Projects is still the
    // active one.
    EXPECT_EQ (panel.getEmptyLabel().getText(), "No studio files found.\nGenerate music or click + Import to add audio!");
}

TEST_F (RecentFilesPanelTest, TheSelectionFollowsItsFileAndTheButtonsFollowTheSelection)
{
    fillStudio();
    // With nothing selected, the buttons that act on a file must be off.
    EXPECT_FALSE (panel.getTrackButton().isEnabled());
    EXPECT_FALSE (panel.getDeleteButton().isEnabled());

    panel.getFileList().selectRow (rowOf (panel, "bass.wav"));
    EXPECT_TRUE (panel.getTrackButton().isEnabled());
    EXPECT_TRUE (panel.getPadsButton().isEnabled());
    EXPECT_TRUE (panel.getDeleteButton().isEnabled());

    // A newer file moves the row down; the selection goes with it.
    writeFile (studio.getChildFile ("newest.wav"));
    panel.rescan (true);
    ASSERT_TRUE (waitForScan (panel, 8));
    // newest.wav takes row 0 and pushes bass.wav from row 2 to row 3, so the check goes through
    // the selected index to the file.
    EXPECT_EQ (panel.getVisibleEntry (panel.getSelectedIndex()).file.getFileName(), "bass.wav");

    // A MIDI file can be deleted, but the track and pads buttons stay off for it.
    panel.getFileList().selectRow (rowOf (panel, "groove_90bpm.mid"));
    EXPECT_FALSE (panel.getTrackButton().isEnabled());
    EXPECT_FALSE (panel.getPadsButton().isEnabled());
    EXPECT_TRUE (panel.getDeleteButton().isEnabled());

    // A file gone from the disk leaves nothing selected.
    panel.getFileList().selectRow (rowOf (panel, "bass.wav"));
    studio.getChildFile ("stems/bass.wav").deleteFile();
    click (panel.getSyncButton());
    // Eight files less the deleted stem make 7. The old listing of 8 cannot satisfy this wait, so
    // the checks below see the new one.
    ASSERT_TRUE (waitForScan (panel, 7));
    EXPECT_EQ (panel.getSelectedIndex(), -1);
    EXPECT_FALSE (panel.getTrackButton().isEnabled());
    EXPECT_FALSE (panel.getDeleteButton().isEnabled());

    // Without a chop engine the pads button stays off and says why.
    panel.setChopToPadsAvailable (false);
    // An audio file is chosen so that only the chop engine can be what turns the pads button off;
    // the track button staying on confirms it.
    panel.getFileList().selectRow (rowOf (panel, "voice.wav"));
    EXPECT_TRUE (panel.getTrackButton().isEnabled());
    EXPECT_FALSE (panel.getPadsButton().isEnabled());
    EXPECT_TRUE (panel.getPadsButton().getTooltip().contains ("not available"));
}

TEST_F (RecentFilesPanelTest, AFolderThatIsNoDirectoryIsIgnoredAndTwoQuickSyncsApplyTheLast)
{
    fillStudio();
    panel.setStudioFolder (temp.getChildFile ("missing"));
    // The refused folder leaves the old one in place, so the syncs below still scan studio.
    EXPECT_EQ (panel.getStudioFolder(), studio);

    writeFile (studio.getChildFile ("late.wav"));
    // There is no wait between the clicks, so the second request can arrive while the first scan
    // is still running.
    click (panel.getSyncButton());
    click (panel.getSyncButton());
    ASSERT_TRUE (waitForScan (panel, 8));
    EXPECT_EQ (panel.getVisibleEntry (0).file.getFileName(), "late.wav");
}

TEST_F (RecentFilesPanelTest, WideNarrowAndSmallLayoutsPlaceTheHeaderAndFilters)
{
    // searchBesideButtons means that the search field shares a row with the buttons; a divider of
    // -1 means that there is no sidebar divider.
    struct Case
    {
        int width;
        bool searchBesideButtons;
        int divider;
        bool compact;
    };

    // The widths straddle two switching points. From 640 to 639 the search field leaves the
    // buttons' row; from 500 to 499 the divider goes and the filter buttons turn compact.
    const Case cases[] = { { 1100, true, 182, false }, { 640, true, 182, false }, { 639, false, 182, false },
                           { 500, false, 182, false }, { 499, false, -1, true },  { 380, false, -1, true } };
    fillStudio();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel.setSize (c.width, 600);
        testsupport::writeSnapshot (panel, "RecentFilesPanel_width_" + juce::String (c.width));
        const auto search = panel.getSearchEditor().getBounds();
        const auto del = panel.getDeleteButton().getBounds();
        // Equal tops mean the same row, so this one comparison covers both the wide and the narrow
        // arrangement.
        EXPECT_EQ (search.getY() == del.getY(), c.searchBesideButtons);
        EXPECT_EQ (panel.getSidebarDividerX(), c.divider);
        EXPECT_EQ (panel.getFilterButton (0).isCompact(), c.compact);
        EXPECT_EQ (del.getRight(), c.width - 10);
        EXPECT_TRUE (panel.getLocalBounds().contains (panel.getFileList().getBounds()));
        EXPECT_GT (panel.getFileList().getY(), panel.getHeaderBottom());

        // Each button is compared with the next one, so the loop ends one short of the sixth.
        for (int kind = 0; kind + 1 < 6; ++kind)
        {
            const auto a = panel.getFilterButton (kind).getBounds(), b = panel.getFilterButton (kind + 1).getBounds();
            EXPECT_FALSE (a.intersects (b));
            EXPECT_FALSE (a.intersects (panel.getFileList().getBounds()));
        }
    }

    // Going back from 380 to 1100 also shows that nothing of the compact layout is left behind
    // when the panel grows.
    panel.setSize (1100, 640);
    EXPECT_EQ (panel.getHeaderBottom(), 43);
    EXPECT_EQ (panel.getSearchEditor().getX(), 10 + 88 + 6);
    EXPECT_EQ (panel.getSearchEditor().getRight(), panel.getImportButton().getX() - 6);
}

TEST_F (RecentFilesPanelTest, FilterButtonsKeepCountsAtZeroOrMore)
{
    // Counts are set on the button directly, so this test needs neither files nor a scan.
    auto& button = panel.getFilterButton (stemsAndTakes);
    button.setCount (-3);
    EXPECT_EQ (button.getCount(), 0);
    button.setCount (12);
    EXPECT_EQ (button.getCount(), 12);
    EXPECT_EQ (button.getShortLabel(), "Stems");
    EXPECT_EQ (button.getName(), "Stems & Takes");
}

TEST_F (RecentFilesPanelTest, AShownPanelFollowsTheDiskOnItsOwnAndAPanelGoneMidScanDropsTheResult)
{
    fillStudio();
    // The panel has to be showing for this part, which relies on it looking at the disk without
    // being told to.
    testsupport::UserInput::showOnDesktop (panel);

    // No rescan is asked for: the panel's own timer finds the new file.
    writeFile (studio.getChildFile ("arrived.wav"));
    // Row 0 is expected because the new file is the newest. The wait is long since the moment of
    // the next look is up to the panel.
    EXPECT_TRUE (runUntil ([this] { return rowOf (panel, "arrived.wav") == 0; }, 15000));
    panel.removeFromDesktop();

    // A scan of a large folder still running when its panel goes away ends without touching it.
    for (int i = 0; i < 3000; ++i)
        studio.getChildFile ("bulk/f" + juce::String (i) + ".wav").create();

    {
        // The inner block destroys this panel right after its scan has started; the 3000 files
        // added above keep that scan busy long enough.
        RecentFilesPanel shortLived (appState, engine);
        shortLived.setStudioFolder (studio);
        EXPECT_TRUE (shortLived.isScanRunning());
    }

    // Delivers whatever the scan had posted by now. A message that still reached for the destroyed
    // panel would do so here, inside the test, and not at some later point.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
}
