/*
 * Runs a RecentFilesPanel over a studio folder of six small files and checks what its menus,
 * double-clicks, buttons and direct calls ask of a listener. The fixture scans the folder and
 * registers a recorder that keeps one line of text per request, such as "import bass_stem.wav 10".
 * That list grows through a test, so steps that count from zero clear it first. Rows are looked up
 * by name in the scanned list, so a scan must have finished before a lookup. Results that arrive
 * through the message loop are waited for before they are compared.
 */
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/StudioFilesTestSupport.h"

#include "main/generation/GenerationFixtures.h"
#include "util/FileManagerLauncher.h"
#include "ui/PostedMessages.h"

using namespace studiofilestest;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
// Flattens the top level of a menu into text, so that one comparison covers order, grouping and
// enabled state. A separator becomes "---" and a disabled item gets a suffix, as in "Export to
// WAV... (off)".
juce::StringArray menuLayout (const juce::PopupMenu& menu)
{
    juce::StringArray layout;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        layout.add (item.isSeparator ? juce::String ("---") : item.text + (item.isEnabled ? "" : " (off)"));
    }

    return layout;
}

class RecentFilesPanelActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (1100, 640);
        panel.addListener (&requests);
        writeFile (studio.getChildFile ("session.hxv"), 60, "<PROJECT/>");
        testsupport::writeMidiSong (studio.getChildFile ("song.mid"), { { "Bass", 0, 33 } }, 1, 100.0);
        // The time is set by hand here, 50 seconds back, between the 60 and 40 passed for the
        // files on either side.
        studio.getChildFile ("song.mid").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (50));
        writeFile (studio.getChildFile ("song_master.wav"), 40);
        writeFile (studio.getChildFile ("stems/bass_stem.wav"), 30);
        writeFile (studio.getChildFile ("idea_95bpm.wav"), 20);
        writeFile (studio.getChildFile ("loop_5000bpm.wav"), 10);
        panel.setStudioFolder (studio);
        // Setting the folder does not finish the scan, so no row may be looked up until all six
        // files are listed. A fatal failure in SetUp also keeps the test body from running on a
        // half-filled list.
        ASSERT_TRUE (waitForScan (panel, 6));
    }

    void TearDown() override
    {
        closeAlerts();
        // requests is declared after panel and so is destroyed before it; the panel has to let go
        // of the listener while both still exist.
        panel.removeListener (&requests);
    }

    // The row at the time of the call, or -1 for a name that is not listed. Ask again after a
    // rescan, since added or removed files can shift the rows.
    int row (const juce::String& name) { return rowOf (panel, name); }

    // Passing true gives a position relative to the list box itself, the component that the
    // pointer helpers receive along with this point.
    juce::Point<int> rowCentre (int r) { return panel.getFileList().getRowPosition (r, true).getCentre(); }

    // The order matters: the paths below are derived from temp, and panel is built from appState
    // and engine, so these have to be constructed first and destroyed last.
    testsupport::TempFolder temp;
    juce::File studio = temp.getChildFile ("studio");
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    RecentFilesPanel panel { appState, engine };
    Requests requests;
};
} // namespace

TEST_F (RecentFilesPanelActionsTest, RightClickMenusFollowTheRowKind)
{
    // Eleven choices and four separators. The project and song menus below also end in "Delete ALL
    // Files...", which this one lacks.
    const juce::StringArray audio { "Add as Audio Track at Bar 1 (Keep Project)",
                                    "Add as Audio Track at Playhead (Keep Project)",
                                    "Audition as Master Reference WAV",
                                    "---",
                                    "Chop into 16 MPC Pads (Equal 16)",
                                    "Chop into 16 MPC Pads (Transient)",
                                    "Open in MPC Sample Chop Editor...",
                                    "---",
                                    "Analyze Reference Audio",
                                    "---",
                                    "Reveal in File Manager",
                                    "Export Copy to...",
                                    "Rename...",
                                    "---",
                                    "Delete" };
    EXPECT_EQ (menuLayout (panel.buildFileMenu (row ("bass_stem.wav"))), audio);

    EXPECT_EQ (menuLayout (panel.buildFileMenu (row ("session.hxv"))),
               juce::StringArray ({ "Open Project", "Export to WAV... (off)", "---", "Reveal in File Manager",
                                    "Export Project to...", "Rename...", "---", "Delete", "---", "Delete ALL Files..." }));
    EXPECT_EQ (menuLayout (panel.buildFileMenu (row ("song.mid"))),
               juce::StringArray ({ "Load Song", "Export to WAV...", "---", "Reveal in File Manager", "Export MIDI to...",
                                    "Rename...", "---", "Delete", "---", "Delete ALL Files..." }));

    // Without chopping the items stay in place and are only disabled, so the indexes still hold:
    // the first separator is 3, the first chop item 4 and the chop editor 6.
    panel.setChopToPadsAvailable (false);
    const auto withoutChop = menuLayout (panel.buildFileMenu (row ("bass_stem.wav")));
    EXPECT_EQ (withoutChop[4], "Chop into 16 MPC Pads (Equal 16) (off)");
    EXPECT_EQ (withoutChop[6], "Open in MPC Sample Chop Editor... (off)");
}

TEST_F (RecentFilesPanelActionsTest, ARightClickOpensTheMenuWhoseChoicesReachTheListenersMovingThePointer)
{
    const PointerPutBack pointer;
    UserInput::showOnDesktop (panel);
    const int stem = row ("bass_stem.wav");
    UserInput::rightClick (panel.getFileList(), rowCentre (stem));
    // Eleven is the audio menu's choices without its four separators, so the wait ends only when
    // the whole menu is up.
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().size() == 11; }, 30000));
    EXPECT_EQ (panel.getSelectedIndex(), stem);
    EXPECT_EQ (shownMenuTexts()[0], "Add as Audio Track at Bar 1 (Keep Project)");
    testsupport::writeSnapshot (panel, "RecentFilesPanel_row_menu_panel");

    ASSERT_TRUE (chooseMenuItem ("Add as Audio Track at Playhead (Keep Project)"));
    ASSERT_TRUE (runUntil ([this] { return requests.calls.size() == 1; }));
    // The first digit tells the playhead from bar 1: this choice records "10", while id 10 in the
    // table below records "00".
    EXPECT_EQ (requests.calls[0], "import bass_stem.wav 10");

    // Dismissed: nothing happens and the row stays selected.
    panel.showFileMenu (row ("song_master.wav"));
    ASSERT_TRUE (runUntil ([] { return ! shownMenuTexts().isEmpty(); }, 30000));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().isEmpty(); }, 30000));
    // The list was not cleared, so the 1 is still the import above; a dismissal that sent a
    // request would make it 2.
    EXPECT_EQ (requests.calls.size(), 1);
    EXPECT_EQ (panel.getSelectedIndex(), row ("song_master.wav"));

    // Each choice by its id, on the entry selected when it is made.
    struct Choice
    {
        const char* file;
        int id;
        const char* request;
    };

    // The digits after "chop" tell the three chop choices apart: 00, 10 and 01. Id 99 belongs to
    // no action and must send nothing.
    const Choice choices[] = {
        { "bass_stem.wav", 10, "import bass_stem.wav 00" }, { "bass_stem.wav", 12, "audition bass_stem.wav" },
        { "bass_stem.wav", 14, "chop bass_stem.wav 00" },   { "bass_stem.wav", 15, "chop bass_stem.wav 10" },
        { "bass_stem.wav", 16, "chop bass_stem.wav 01" },   { "bass_stem.wav", 13, "analyze bass_stem.wav" },
        { "session.hxv", 1, "open session.hxv" },           { "song.mid", 99, "" },
    };

    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.id);
        requests.calls.clear();
        panel.getFileList().selectRow (row (c.file));
        const bool audio = panel.getVisibleEntry (row (c.file)).isAudio;
        panel.performFileMenuChoice (c.id, audio, panel.getVisibleEntry (row (c.file)).file.getFullPathName());
        // Joining the whole list also catches surplus requests: two of them would read "a|b" and
        // fail the comparison.
        EXPECT_EQ (requests.calls.joinIntoString ("|"), c.request);
    }

    // The analysis takes the file the menu was opened on, and only while it is there.
    requests.calls.clear();
    panel.performFileMenuChoice (13, true, temp.getChildFile ("gone.wav").getFullPathName());
    EXPECT_TRUE (requests.calls.isEmpty());
}

TEST_F (RecentFilesPanelActionsTest, DoubleClicksOpenSongsAddStemsAndOfferTheMasterMenuMovingThePointer)
{
    const PointerPutBack pointer;
    UserInput::showOnDesktop (panel);

    UserInput::doubleClick (panel.getFileList(), rowCentre (row ("bass_stem.wav")));
    ASSERT_TRUE (runUntil ([this] { return ! requests.calls.isEmpty(); }));
    // Runs what is already queued, so that a second request from the same double-click would show
    // up in the exact comparison below.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (requests.calls, juce::StringArray ({ "import bass_stem.wav 00" }));

    requests.calls.clear();
    UserInput::doubleClick (panel.getFileList(), rowCentre (row ("song_master.wav")));
    // A master has two plausible uses, so the double-click asks with a two-item menu, and nothing
    // is requested until one is chosen.
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().size() == 2; }, 30000));
    EXPECT_EQ (shownMenuTexts(),
               juce::StringArray ({ "Add as Audio Track (Keep Project)", "Audition as Master Reference WAV" }));
    EXPECT_TRUE (requests.calls.isEmpty());
    ASSERT_TRUE (chooseMenuItem ("Audition as Master Reference WAV"));
    ASSERT_TRUE (runUntil ([this] { return ! requests.calls.isEmpty(); }));
    EXPECT_EQ (requests.calls, juce::StringArray ({ "audition song_master.wav" }));

    requests.calls.clear();
    UserInput::doubleClick (panel.getFileList(), rowCentre (row ("song.mid")));
    ASSERT_TRUE (runUntil ([this] { return ! requests.calls.isEmpty(); }));
    EXPECT_EQ (requests.calls, juce::StringArray ({ "open song.mid" }));
    EXPECT_FALSE (engine.getMidiPlayer().isLoaded()) << "the listener decides before the song plays";

    // A file gone from the disk: the list catches up instead.
    requests.calls.clear();
    studio.getChildFile ("session.hxv").deleteFile();
    // The row is still found because the list has not been rescanned since the deletion.
    // Activating it starts the scan that brings six files down to five.
    panel.activateRow (row ("session.hxv"));
    ASSERT_TRUE (waitForScan (panel, 5));
    EXPECT_EQ (row ("session.hxv"), -1);
    EXPECT_TRUE (requests.calls.isEmpty());
}

TEST_F (RecentFilesPanelActionsTest, OpeningTakesATempoFromTheNameOnlyWhenTheFileBringsNone)
{
    struct Case
    {
        const char* file;
        int bpmAfter;
    };

    appState.setBpm (120);
    // The rows run in order and share one tempo: the first moves it from 120 to 95, and each later
    // row must leave that 95 alone. A row placed before the first would have to expect 120.
    const Case cases[] = {
        { "idea_95bpm.wav", 95 },   // an audio file's name
        { "loop_5000bpm.wav", 95 }, // out of range: the tempo stays
        { "song.mid", 95 },         // a song that reads brings its own tempo
        { "session.hxv", 95 },      // projects never change it here
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        panel.getFileList().selectRow (row (c.file));
        panel.openSelectedFile();
        EXPECT_EQ (appState.getBpm(), c.bpmAfter);
        // The list is not cleared between rows, so only its last entry belongs to this file.
        EXPECT_EQ (requests.calls[requests.calls.size() - 1], juce::String ("open ") + c.file);
    }

    // A second open from inside the first is ignored.
    requests.calls.clear();
    // The recorder runs onOpen while the panel is still handling the first open, which makes the
    // call re-entrant. The hook is removed afterwards so that it cannot fire on a later open.
    requests.onOpen = [this] { panel.openSelectedFile(); };
    panel.openSelectedFile();
    requests.onOpen = nullptr;
    EXPECT_EQ (requests.calls.size(), 1);
}

TEST_F (RecentFilesPanelActionsTest, AudioActionsNeedAnAudioRowAndWithoutListenersTheEngineLoadsIt)
{
    // A MIDI row is selected, so none of the three audio actions may send a request.
    panel.getFileList().selectRow (row ("song.mid"));
    panel.addSelectedAsAudioTrack (false);
    panel.chopSelectedToPads (0, false);
    panel.auditionSelectedAsMasterReference();
    EXPECT_TRUE (requests.calls.isEmpty());

    panel.getFileList().selectRow (row ("bass_stem.wav"));
    ASSERT_TRUE (clickAndWait (panel.getTrackButton(), [this] { return requests.calls.size() == 1; }));
    ASSERT_TRUE (clickAndWait (panel.getPadsButton(), [this] { return requests.calls.size() == 2; }));
    EXPECT_EQ (requests.calls, juce::StringArray ({ "import bass_stem.wav 00", "chop bass_stem.wav 00" }));

    // Importing from outside copies into the workspace, even a file already inside it.
    requests.calls.clear();
    // The second digit, 1 here, marks the copy into the workspace. The two calls after this one
    // pass an empty file and a folder; both are ignored, which leaves a single request.
    panel.importChosenFile (studio.getChildFile ("idea_95bpm.wav"));
    panel.importChosenFile (juce::File());
    panel.importChosenFile (studio.getChildFile ("stems"));
    EXPECT_EQ (requests.calls, juce::StringArray ({ "import idea_95bpm.wav 01" }));

    const auto wav = testsupport::writeSineWav (studio.getChildFile ("ref_master.wav"), 0.3f, 0.5);
    panel.rescan (true);
    ASSERT_TRUE (waitForScan (panel, 7));
    // With no listener left to take the request, the audition has to load the file into the engine
    // itself, and the loaded path shows that it did.
    panel.removeListener (&requests);
    panel.getFileList().selectRow (row ("ref_master.wav"));
    panel.auditionSelectedAsMasterReference();
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), wav.getFullPathName());
}

TEST_F (RecentFilesPanelActionsTest, RevealAndOpenHandPathsToTheFileManagerAsSingleArguments)
{
    // Guards runs, which the runner fills while the test counts and reads it, so the test does not
    // depend on which thread the runner is called from.
    juce::CriticalSection lock;
    juce::Array<juce::StringArray> runs;
    bool dbusWorks = false;
    util::ScopedFileManagerRunner runner ([&] (const juce::StringArray& arguments)
                                          {
                                              const juce::ScopedLock sl (lock);
                                              runs.add (arguments);
                                              // dbusWorks stays false, so the gdbus attempt
                                              // reports failure and the panel falls back to
                                              // xdg-open. That is why one click gives two runs.
                                              return arguments[0] != "gdbus" || dbusWorks;
                                          });
    const auto runCount = [&] { const juce::ScopedLock sl (lock); return runs.size(); };

    // The folder and file names hold a dollar sign, brackets, spaces and both kinds of quote,
    // characters that a shell or a quoted list would interpret.
    const auto odd = writeFile (studio.getChildFile ("$(touch pwned) \"q\"/x 'y'.wav"));
    panel.rescan (true);
    ASSERT_TRUE (waitForScan (panel, 7));
    panel.getFileList().selectRow (row ("x 'y'.wav"));
    ASSERT_TRUE (clickAndWait (panel.getOpenButton(), [&] { return runCount() == 2; }));

    {
        const juce::ScopedLock sl (lock);
        EXPECT_EQ (runs[0][0], "gdbus");
        // The address sits inside single quotes within a list, so a bare quote from the file name
        // would end it early. Percent-encoding turns that quote into %27.
        EXPECT_EQ (runs[0][9], "['" + util::fileUriFor (odd) + "']");
        EXPECT_FALSE (util::fileUriFor (odd).containsAnyOf ("$\"' ()"));
        EXPECT_EQ (runs[1], juce::StringArray (juce::String ("xdg-open"), odd.getParentDirectory().getFullPathName()));
    }

    EXPECT_FALSE (temp.getChildFile ("pwned").exists());
    EXPECT_TRUE (util::fileUriFor (odd).endsWith ("/%24%28touch%20pwned%29%20%22q%22/x%20%27y%27.wav"));

    // Nothing selected: the studio folder opens.
    panel.getFileList().deselectAllRows();
    // One more run and not two: a plain folder goes straight to xdg-open, with no gdbus attempt
    // before it.
    ASSERT_TRUE (clickAndWait (panel.getOpenButton(), [&] { return runCount() == 3; }));
    const juce::ScopedLock sl (lock);
    EXPECT_EQ (runs[2], juce::StringArray (juce::String ("xdg-open"), studio.getFullPathName()));
}
