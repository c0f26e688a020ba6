#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/RecentFilesFolderButton.h"
#include "ui/browser/StudioFilesTestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/DesktopTrash.h"
#include "util/FileManagerLauncher.h"

#include <sys/stat.h>

using namespace studiofilestest;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
/** The whole window against the stand-in: a generated song is listed in the Files view and used from there. */
class RecentFilesPanelWindowTest : public ::testing::Test
{
protected:
    // A failed assertion here ends SetUp and skips the test body, but TearDown still runs, so it
    // has to cope with a half-built fixture.
    void SetUp() override
    {
        closeAlerts(); // none left by a test before this one may hold the window
        ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
        window = standIn.window.get();
        // The workflow gets its output folder before a song is made; the Files view is later
        // expected to show this same folder.
        window->getGeneration().getWorkflow().setOutputFolder (output);
        output.createDirectory();
        window->getGeneration().getWorkflow().setTaskPollEndpoint (standIn.backend.getEndpoint());
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
        // Generating a song needs the backend, so the test body does not start before the window
        // reports a connection.
        ASSERT_TRUE (runUntil ([this] { return window->isBackendConnected(); }, 10000)) << standIn.backend.getLog();
    }

    // Takes things down from the outside in: alerts first, then the window's place on the desktop,
    // then the window itself, and last the messages still queued.
    void TearDown() override
    {
        closeAlerts();

        // The pointer is still null when SetUp stopped at its first assertion.
        if (window != nullptr)
            window->removeFromDesktop();

        // This destroys the window, so the raw pointer must not be used afterwards. Messages
        // already posted are run here, while the temporary folder and the other fixture members
        // still exist.
        standIn.window.reset();
        testsupport::runMessagesPostedSoFar();
    }

    // Looks the panel up afresh at each call and dereferences without a check, so the window and
    // its workspace must exist.
    RecentFilesPanel& files() { return *window->getWorkspace()->getFilesPanel(); }

    // Searches the children depth first for a button with exactly this text and presses it through
    // its accessibility action, so no pointer position is involved. The parent itself is not
    // tested. A result of false means that no button matched or that the match offered no press
    // action.
    static bool pressButtonIn (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button->getAccessibilityHandler() != nullptr
                       && button->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);

            if (pressButtonIn (*child, text))
                return true;
        }

        return false;
    }

    // Gives the position relative to the list box itself, scrolling included, which is what a
    // click on the list needs. The row is not scrolled into view first.
    juce::Point<int> rowCentre (int row) { return files().getFileList().getRowPosition (row, true).getCentre(); }

    // Must stay the first member: output and dataHome are initialised from its temporary folder.
    // Members are destroyed in reverse, so dataHome is gone before the folder it points into.
    testsupport::StandInWindow standIn;
    MainComponent* window = nullptr;
    juce::File output = standIn.temp.getChildFile ("output");
    ScopedDataHome dataHome { standIn.temp.getChildFile ("data") };
    // Reports success for a file manager launch without starting anything.
    util::ScopedFileManagerRunner noFileManager { [] (const juce::StringArray&) { return true; } };
};
} // namespace

TEST_F (RecentFilesPanelWindowTest, AGeneratedSongIsListedInTheFilesViewAndUsedFromThereMovingThePointer)
{
    const PointerPutBack pointer;
    // The notification lets the editor's listeners hear of the text, as they would if it had been
    // typed.
    window->getPromptPanel()->getComposerEditor().setText ("trap 140 BPM dark", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([this] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << standIn.backend.getLog();

    // The summary is closed first, as a user would, so it covers nothing.
    juce::Component::SafePointer<juce::Component> summary (window->getGeneration().getSummaryDialog());
    ASSERT_TRUE (pressButtonIn (*summary, "Close"));
    // The SafePointer turns null if closing deletes the dialog, so the wait accepts a deleted
    // dialog as well as a hidden one.
    ASSERT_TRUE (runUntil ([&] { return summary == nullptr || ! summary->isVisible(); }));

    auto* workspace = window->getWorkspace();
    UserInput::click (workspace->getViewTab (4));
    ASSERT_TRUE (runUntil ([&] { return workspace->getViewMode() == 4 && files().isShowing(); }));
    ASSERT_EQ (files().getStudioFolder(), output);

    // The song, its master render and nothing private; the preview render beside the song is hidden.
    ASSERT_TRUE (runUntil ([this] { return ! files().isScanRunning() && files().getKindCount (generatedSongs) >= 1
                                           && files().getKindCount (exportsAndMasters) >= 1; }, 10000));
    // Stays -1 when no MIDI file is listed, which the assertion after the loop catches. With
    // several, the last one is taken.
    int song = -1;

    for (int i = 0; i < files().getNumVisibleEntries(); ++i)
        if (files().getVisibleEntry (i).isMidi)
            song = i;

    ASSERT_GE (song, 0);
    // A copy, because the entry is needed after searches and filters have changed the rows.
    const auto songEntry = files().getVisibleEntry (song);
    // One piece of song information is enough: a genre score, a prompt or a tempo.
    EXPECT_TRUE (songEntry.hasGenreMatchScore || songEntry.prompt.isNotEmpty() || songEntry.bpm > 0);
    EXPECT_EQ (files().getFilterButton (allFiles).getCount(), files().getAllEntries().size());

    for (const auto& size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        window->setSize (size.x, size.y);
        EXPECT_TRUE (testsupport::runUntil ([&] { return workspace->getLocalBounds().contains (files().getBounds()); }));
        EXPECT_GE (files().getSidebarDividerX(), 1);
        testsupport::writeSnapshot (*window, "StudioFiles_window_" + juce::String (size.x) + "x" + juce::String (size.y));
    }

    window->setSize (1100, 700);
    testsupport::runMessagesPostedSoFar();

    // Typed into the search field: "master" finds the master render through its badge.
    ASSERT_TRUE (UserInput::clickToFocus (files().getSearchEditor()));
    UserInput::type (files().getSearchEditor(), "master");
    ASSERT_TRUE (runUntil ([this] { return files().getSearchText() == "master"; }));

    for (int i = 0; i < files().getNumVisibleEntries(); ++i)
        EXPECT_EQ (files().getVisibleEntry (i).kind, (int) exportsAndMasters);

    testsupport::writeSnapshot (*window, "StudioFiles_window_search_master");
    // Selecting everything first lets a single Backspace empty the field through the normal key
    // path.
    files().getSearchEditor().selectAll();
    UserInput::press (files().getSearchEditor(), juce::KeyPress (juce::KeyPress::backspaceKey));
    ASSERT_TRUE (runUntil ([this] { return files().getSearchText().isEmpty(); }));

    // The filter buttons, as a user clicks them.
    UserInput::click (files().getFilterButton (generatedSongs));
    ASSERT_TRUE (runUntil ([this] { return files().getFilter() == generatedSongs; }));
    // The search text must be empty by now, or it would narrow the rows further and the two
    // numbers could differ.
    EXPECT_EQ (files().getNumVisibleEntries(), files().getKindCount (generatedSongs));
    UserInput::click (files().getFilterButton (allFiles));
    ASSERT_TRUE (runUntil ([this] { return files().getFilter() == allFiles; }));

    // Right-click on the song: its menu; "Load Song" opens it in the arrangement.
    song = rowOf (files(), songEntry.file.getFileName());
    // Row numbers depend on the filter and the search, so the song was just looked up again by
    // file name; the old index could point at another row.
    UserInput::rightClick (files().getFileList(), rowCentre (song));
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().contains ("Load Song"); }, 30000));
    EXPECT_EQ (shownMenuTexts(), juce::StringArray ({ "Load Song", "Export to WAV...", "Reveal in File Manager",
                                                      "Export MIDI to...", "Rename...", "Delete", "Delete ALL Files..." }));

    auto& desktop = juce::Desktop::getInstance();

    // A popup menu is a desktop window of its own, named "menu", so it is found among the
    // top-level components and drawn separately from the main window.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != window && dynamic_cast<juce::AlertWindow*> (c) == nullptr
                                                && c->getName() == "menu")
            testsupport::writeSnapshot (*c, "StudioFiles_song_menu");

    ASSERT_TRUE (chooseMenuItem ("Load Song"));

    // The generated song has not been saved, so the window asks before the file replaces it.
    juce::AlertWindow* unsaved = nullptr;
    // Each poll walks the desktop's list from its end and keeps the first alert that is showing.
    ASSERT_TRUE (runUntil ([&]
                           {
                               for (int i = desktop.getNumComponents(); --i >= 0 && unsaved == nullptr;)
                                   if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); a != nullptr && a->isShowing())
                                       unsaved = a;
                               return unsaved != nullptr;
                           },
                           30000));
    EXPECT_EQ (unsaved->getName(), "Unsaved Changes");
    ASSERT_TRUE (pressButtonIn (*unsaved, "Don't Save"));
    // The switch to view 0 shows that the load went ahead once the question was answered.
    ASSERT_TRUE (runUntil ([&] { return workspace->getViewMode() == 0; }));
    EXPECT_EQ (standIn.appState.getMidiPath(), songEntry.file.getFullPathName());

    // Back in the Files view, the master render: double-click offers its two choices.
    UserInput::click (workspace->getViewTab (4));
    ASSERT_TRUE (runUntil ([&] { return workspace->getViewMode() == 4; }));
    int master = -1;

    for (int i = 0; i < files().getNumVisibleEntries(); ++i)
        if (files().getVisibleEntry (i).kind == exportsAndMasters && files().getVisibleEntry (i).isAudio)
            master = i;

    ASSERT_GE (master, 0);
    UserInput::doubleClick (files().getFileList(), rowCentre (master));
    // The menu is recognised by its size: two entries, unlike the longer right-click menus.
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().size() == 2; }, 30000));
    ASSERT_TRUE (chooseMenuItem ("Add as Audio Track (Keep Project)"));
    ASSERT_TRUE (runUntil ([this] { return window->getStatusText().startsWith ("Imported '"); }, 10000));

    // Its right-click menu auditions it as the master reference; the tracks stay.
    const auto masterName = files().getVisibleEntry (master).file.getFileName();
    // The import may have started a new scan or changed the view. The scan is therefore waited
    // for, the Files tab clicked if needed, and the row found again by name.
    ASSERT_TRUE (runUntil ([this] { return ! files().isScanRunning(); }));

    if (workspace->getViewMode() != 4)
        UserInput::click (workspace->getViewTab (4));

    ASSERT_TRUE (runUntil ([&] { return files().isShowing() && rowOf (files(), masterName) >= 0; }));
    master = rowOf (files(), masterName);
    // Counted after the import, so the track just added is included and an audition that added
    // another would show up.
    const auto tracksBefore = window->getWorkspace()->getArrangementView()->getTrackCount();
    UserInput::rightClick (files().getFileList(), rowCentre (master));
    ASSERT_TRUE (runUntil ([] { return shownMenuTexts().contains ("Audition as Master Reference WAV"); }, 30000));
    // The three chop items can be chosen for an audio file.
    for (const auto* item : { "Chop into 16 MPC Pads (Equal 16)", "Chop into 16 MPC Pads (Transient)",
                              "Open in MPC Sample Chop Editor..." })
        EXPECT_TRUE (shownMenuTexts().contains (item)) << item;

    // Together with the names checked above, the count catches an item added or lost elsewhere in
    // the menu.
    EXPECT_EQ (shownMenuTexts().size(), 11);
    ASSERT_TRUE (chooseMenuItem ("Audition as Master Reference WAV"));
    ASSERT_TRUE (runUntil ([this] { return window->getStatusText().startsWith ("Auditioning Master Reference: "); }));
    EXPECT_EQ (standIn.engine.getPlayback().getLoadedAudioFilePath(), files().getVisibleEntry (master).file.getFullPathName());
    EXPECT_EQ (window->getWorkspace()->getArrangementView()->getTrackCount(), tracksBefore);

    // "Del" through the window: the file goes to the desktop Trash and leaves the list.
    const int before = files().getAllEntries().size();
    // Copied before the deletion, since the entry leaves the list and the path is still needed for
    // the checks on disk.
    const auto masterFile = files().getVisibleEntry (master).file;
    UserInput::click (files().getFileList(), rowCentre (master));
    ASSERT_TRUE (files().getDeleteButton().isEnabled());
    UserInput::click (files().getDeleteButton());
    auto* question = waitForAlert ("Delete File");
    ASSERT_NE (question, nullptr);
    testsupport::writeSnapshot (*question, "StudioFiles_delete_question");
    ASSERT_TRUE (answer (question, "Delete"));
    // Waiting for exactly one entry fewer also shows that nothing else left the list.
    ASSERT_TRUE (runUntil ([&] { return ! files().isScanRunning() && files().getAllEntries().size() == before - 1; }, 10000));
    EXPECT_FALSE (masterFile.exists());
    EXPECT_TRUE (util::homeTrashFolder().getChildFile ("files").getChildFile (masterFile.getFileName()).existsAsFile());
}

// A new account has no data folder yet: Delete in the window's Files view makes the whole Trash
// path, private to the user, and moves the file there; when the path cannot be made, the message
// says what failed and why, and the file stays.
TEST (RecentFilesPanelInTheWindow, DeleteInAHomeWithoutADataFolderMakesTheTrashOrSaysWhyNot)
{
    struct Case
    {
        const char* name;
        // When true, a plain file takes the place of .local, so no folder can be made there or
        // below it.
        bool localIsAFile;
    };
    const Case cases[] = { { "fresh home", false }, { "home whose .local is a file", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        closeAlerts();
        testsupport::TempFolder temp;
        const auto home = temp.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());
        if (c.localIsAFile)
        {
            ASSERT_TRUE (home.getChildFile (".local").replaceWithText ("not a folder"));
        }
        // Both overrides come before the settings, engine and window, so they are in force while
        // those are built and end after those are destroyed.
        const testsupport::ScopedHome scopedHome (home);
        const ScopedDataHome noDataHome { juce::File() };
        util::ScopedFileManagerRunner noFileManager { [] (const juce::StringArray&) { return true; } };

        AppState appState (temp.getChildFile ("settings.xml"));
        hxv::AudioEngine engine;
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (1100, 700);
        UserInput::showOnDesktop (window);
        const auto studio = temp.getChildFile ("studio");
        const auto take = writeFile (studio.getChildFile ("stems/Take 1.wav"), 0, "take");

        auto& workspace = *window.getWorkspace();
        // The studio folder lies beside the temporary home, not in it, so the file has to move
        // from outside the home into its Trash.
        workspace.setStudioFolder (studio);
        UserInput::click (workspace.getViewTab (4));
        auto& files = *workspace.getFilesPanel();
        ASSERT_TRUE (runUntil ([&] { return files.isShowing() && ! files.isScanRunning() && rowOf (files, "Take 1.wav") >= 0; },
                               10000));
        UserInput::click (files.getFileList(), files.getFileList().getRowPosition (rowOf (files, "Take 1.wav"), true).getCentre());
        ASSERT_TRUE (files.getDeleteButton().isEnabled());
        UserInput::click (files.getDeleteButton());
        ASSERT_TRUE (answer (waitForAlert ("Delete File"), "Delete"));

        const auto trash = home.getChildFile (".local/share/Trash");
        if (! c.localIsAFile)
        {
            ASSERT_TRUE (runUntil ([&] { return ! take.exists(); }, 10000));
            // The content is compared as well, to show that the file itself arrived and not an
            // empty one of the same name.
            EXPECT_EQ (trash.getChildFile ("files/Take 1.wav").loadFileAsString(), "take");
            EXPECT_TRUE (trash.getChildFile ("info/Take 1.wav.trashinfo").existsAsFile());
            // Each level is checked, because a parent folder made with ordinary permissions would
            // go unnoticed if only the Trash were looked at.
            for (const auto& folder : { home.getChildFile (".local"), home.getChildFile (".local/share"), trash })
            {
                struct stat info {};
                ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0) << folder.getFullPathName();
                // The mask drops the file type bits: a private folder has mode 040700, and 040700
                // & 0777 leaves 0700.
                EXPECT_EQ (info.st_mode & 0777, 0700u) << folder.getFullPathName();
            }
            EXPECT_EQ (findAlert ("Delete Failed"), nullptr);
        }
        else
        {
            auto* failed = waitForAlert ("Delete Failed");
            ASSERT_NE (failed, nullptr);
            // The message has to name .local, the first folder on the path that could not be made,
            // and not the Trash folder further down.
            EXPECT_EQ (messageOf (failed), "Could not delete the file.\n\nCould not create the folder "
                                               + home.getChildFile (".local").getFullPathName() + ": Not a directory");
            testsupport::writeSnapshot (*failed, "StudioFiles_delete_failed_reason");
            EXPECT_TRUE (take.existsAsFile());
        }

        // Alerts are desktop windows of their own, so they are closed before this pass destroys
        // its window and the next case looks for alerts.
        closeAlerts();
    }
}
