/*
 * Drives saves and exports through a real MainComponent into places that accept, refuse or run out
 * of room, then checks the status text, the notice area and what is left on disk. The plain tests
 * pick an item from the transport bar's menu and answer the file dialog; the fixture's tests hand
 * the file straight to handleSaveChooserResult or press Ctrl+S on a display. Results arrive later
 * than the call that starts them, so a runUntil on the status text or the notice count comes
 * before the checks. Tests that need a mount skip themselves when they cannot get one.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/generation/GenerationFixtures.h"
#include "main/files/FilesArea.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "support/ShownMenus.h"
#include "support/DisplayInput.h"
#include "support/FileDialogAnswer.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/NoticeArea.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <sys/mount.h>

// A save or export goes where its dialog offers, into a folder a new user does not have yet, and one
// that fails says why and where in the notice area, which keeps it until it is read.

using testsupport::runUntil;

namespace
{
// These have to match the item ids that buildSaveExportMenu gives out, since chooseFromSaveMenu
// finds its item by them.
constexpr int saveProjectAs = 2, exportLiveMix = 5, exportMidi = 3;

// Member order matters: the temp folder comes before the home and the settings file inside it, and
// the home is in place before AppState is constructed. The window is made last, in the constructor
// body, once the engine is prepared.
struct SaveWindow
{
    SaveWindow()
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
    }

    // The window is built on appState and engine, so it has to go before them. As the last member
    // it would anyway; the reset keeps that true if the members are reordered.
    ~SaveWindow() { window.reset(); }

    testsupport::TempFolder temp;
    testsupport::ScopedHome home { temp.getChildFile ("home") };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** Save/Export's item with this id, chosen where it shows as a hand does. */
bool chooseFromSaveMenu (SaveWindow& w, int item)
{
    auto& bar = *w.window->getTransportBar();
    return testsupport::chooseFromMenuOf (bar.saveButton, [&bar] { return bar.buildSaveExportMenu(); }, item);
}
} // namespace

TEST (MainComponentSaveFailures, ExportMidiOfAnEmptyProjectMakesTheOfferedFolder)
{
    // Runs before SaveWindow brings its own home, so this makes the home folder the process has at
    // this point.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).createDirectory());
    SaveWindow w;
    const auto offered = w.appState.getOutputFolder();
    // Without this precondition the test would also pass on a folder that was there already, and
    // the file found at the end would prove nothing about making it.
    ASSERT_FALSE (offered.exists()) << "a new user has no song folder yet";

    ASSERT_TRUE (chooseFromSaveMenu (w, exportMidi));
    const auto target = offered.getChildFile ("empty.mid");
    ASSERT_TRUE (testsupport::answerFileDialog (target));
    // Any text ends the wait, so a failed export shows up at once in the comparison below instead
    // of as a timeout.
    ASSERT_TRUE (runUntil ([&] { return w.window->getStatusText().isNotEmpty(); }, 30000));

    EXPECT_EQ (w.window->getStatusText(), "Saved: empty.mid");
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (w.window->getNoticeArea()->getNumNotices(), 0);
}

TEST (MainComponentSaveFailures, AFailedSaveOrExportSaysWhyAndWhereUntilRead)
{
    // failedTo is the notice up to the folder. With the blocker's path and a colon added, the
    // first case expects a start like "Failed to save song.hxv in /tmp/x/blocked: ".
    const struct
    {
        const char* name;
        int menuItem;
        const char* file;
        const char* failedTo;
    } cases[] = {
        { "project save", saveProjectAs, "song.hxv", "Failed to save song.hxv in " },
        { "MIDI export", exportMidi, "song.mid", "Failed to export song.mid in " },
        { "live mix bounce", exportLiveMix, "mix.wav", "Failed to export mix.wav in " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new window, because a notice left from the case before would end the
        // wait for a notice too early.
        SaveWindow w;
        w.window->getTransportBar()->handleOpenDialogResult (
            testsupport::writeMidiSong (w.temp.getChildFile ("song.mid"), { { "Bass", 0, 33 } }, 2, 120.0));

        // A file where the folder should be: refused even for a test that runs as root.
        const auto blocker = w.temp.getChildFile ("blocked");
        ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
        const auto target = blocker.getChildFile (c.file);

        ASSERT_TRUE (chooseFromSaveMenu (w, c.menuItem));
        ASSERT_TRUE (testsupport::answerFileDialog (target));
        auto& notices = *w.window->getNoticeArea();
        ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() > 0; }, 60000)) << w.window->getStatusText();

        const auto notice = notices.getShownNotice();
        EXPECT_TRUE (w.window->getStatusText().startsWith ("Failed to ")) << w.window->getStatusText();
        EXPECT_TRUE (notice.startsWith (c.failedTo + blocker.getFullPathName() + ": ")) << notice;
        // This is the system's text for ENOTDIR, the error for a path that runs through a regular
        // file. Only the start and the end of the notice are compared, so words between them would
        // go unnoticed.
        EXPECT_TRUE (notice.endsWith ("Not a directory")) << notice;
        EXPECT_TRUE (blocker.existsAsFile()) << "the file in the way is left as it was";
        testsupport::writeSnapshot (*w.window, "save_failure_notice");
    }
}

namespace
{
/** The window on a display of its own, saving into a small file system of the test's own. */
class MainComponentSaveFailuresOnItsOwnDisplay : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, but TearDown still runs, possibly
    // with no window made yet.
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 300);
    }

    // The input member is declared after the window and would be destroyed first; clearing the
    // window here lets it go while the input, engine and state still exist.
    void TearDown() override { window = nullptr; }

    Project::ProjectState& project() { return appState.getProjectState(); }

    // Keys go to whatever has the focus on the display, so a click inside the window comes first.
    // The true adds Ctrl.
    void pressSave()
    {
        input.click (window->getWorkspace()->getStatusLabel());
        input.pressKey (XK_s, true);
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
};
} // namespace

// Ctrl+S on a disk that fills keeps the saved project whole, says the system's reason until it is
// read, and leaves the song unsaved; a MIDI export there the same.
TEST_F (MainComponentSaveFailuresOnItsOwnDisplay, ASaveThatFillsTheDiskKeepsTheOldFileAndSaysWhy)
{
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    testsupport::SmallFileSystem disk (temp.getChildFile ("disk"), 512 * 1024);

    if (! disk.isMounted())
        GTEST_SKIP() << "a small file system of the test's own needs root";

    const auto saved = disk.getFolder().getChildFile ("song.hxv");
    project().getNotes().addNote (60, 0.0, 0.5, 100, 1);
    // This first save fits on the disk. It gives the project the file that Ctrl+S writes to later,
    // and the content that must survive.
    window->getFiles().handleSaveChooserResult (saved, ".hxv", {});
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Saved: song.hxv"; }, 30000)) << window->getStatusText();
    const auto before = saved.loadFileAsString();

    // Many more notes than the disk has room for.
    ASSERT_TRUE (disk.fillLeaving (16 * 1024));
    // 16 KiB for 4000 notes is about 4 bytes a note, yet enough for a write to begin before it
    // runs out. Starts step by 0.25 from 0 to 999.75, so no two notes are the same.
    for (int i = 0; i < 4000; ++i)
        project().getNotes().addNote (40 + i % 40, i * 0.25, 0.2, 90, 1);
    ASSERT_TRUE (appState.hasUnsavedChanges());

    pressSave();
    auto& notices = *window->getNoticeArea();
    ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() > 0; }, 30000)) << window->getStatusText();

    EXPECT_EQ (notices.getShownNotice(),
               "Failed to save song.hxv in " + disk.getFolder().getFullPathName() + ": No space left on device");
    // The status for Ctrl+S names no file, while the Save As in the read-only test expects "Failed
    // to save: ro.hxv".
    EXPECT_EQ (window->getStatusText(), "Failed to save project");
    EXPECT_EQ (saved.loadFileAsString(), before) << "the saved project was cut";
    EXPECT_TRUE (appState.hasUnsavedChanges());
    // The two are song.hxv and the file that takes up the room; a third would be left over from
    // the failed write. Hidden files are counted too.
    EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 2)
        << "a temporary file stayed behind";
    testsupport::writeSnapshot (*window, "save_fills_the_disk");

    // Read, the notice goes; the MIDI export meets the same full disk.
    input.click (notices.getReadButton());
    // The count must be back at zero, or the old notice would satisfy the next wait before the
    // export has failed.
    ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() == 0; }, 30000));
    const auto midi = disk.getFolder().getChildFile ("song.mid");
    // Ten bytes still fit, and they give the failed export something to spoil.
    ASSERT_TRUE (midi.replaceWithText ("old export"));
    window->getFiles().handleSaveChooserResult (midi, ".mid", {});
    ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() > 0; }, 30000)) << window->getStatusText();
    EXPECT_EQ (notices.getShownNotice(),
               "Failed to export song.mid in " + disk.getFolder().getFullPathName() + ": No space left on device");
    EXPECT_EQ (midi.loadFileAsString(), "old export");
}

// A home folder that takes no files: Save As there says so, in the system's words and plainly.
TEST_F (MainComponentSaveFailuresOnItsOwnDisplay, ASaveIntoAReadOnlyHomeSaysTheHomeIsReadOnly)
{
    const auto homeFolder = temp.getChildFile ("ro");
    ASSERT_TRUE (homeFolder.createDirectory());

    if (::mount ("tmpfs", homeFolder.getFullPathName().toRawUTF8(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "a read-only file system of the test's own needs root";

    {
        // The window was built before this home applied, so the notice can only name it if the
        // home is looked up at the time of the save. The block ends before the unmount, which puts
        // the old home back first.
        testsupport::ScopedHome home (homeFolder);
        const auto target = homeFolder.getChildFile ("ro.hxv");
        window->getFiles().handleSaveChooserResult (target, ".hxv", {});
        auto& notices = *window->getNoticeArea();
        // EXPECT rather than ASSERT, because an early return would skip the unmount and leave the
        // mount inside the temp folder.
        EXPECT_TRUE (runUntil ([&] { return notices.getNumNotices() > 0; }, 30000)) << window->getStatusText();
        // The system's text for EROFS comes first; the part after the dash is expected here
        // because the target folder is the home itself. The full disk's notice has no such tail.
        EXPECT_EQ (notices.getShownNotice(), "Failed to save ro.hxv in " + homeFolder.getFullPathName()
                                                 + ": Read-only file system - the home folder "
                                                 + homeFolder.getFullPathName() + " is read-only");
        EXPECT_EQ (window->getStatusText(), "Failed to save: ro.hxv");
    }

    ::umount2 (homeFolder.getFullPathName().toRawUTF8(), MNT_DETACH);
}
