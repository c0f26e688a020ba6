/*
 * Gives a running window broken project files, and starts another over a folder that holds
 * half-written ones. The first test saves a good project, derives most of its damaged files from
 * those bytes, and opens them one after another in the same window, so each refusal must also
 * leave the window fit for the next. The second test uses two AppStates in turn on one settings
 * file to act out two runs of the application.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/files/FilesArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/NoticeArea.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

// A damaged project is refused with the reason in the notice area, and the open song stays; what
// a save cut off by the end of the application left behind is gone at the next start.

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

// Member order matters: the home is set before the AppState is built and outlives it, and the
// window comes last because it is built from the members above it.
struct ProjectWindow
{
    ProjectWindow()
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
    }

    ~ProjectWindow() { window.reset(); }

    // A missing NOTES node yields an invalid tree with no children, so the count is then 0 and not
    // an error.
    int noteCount() { return appState.getProjectState().getTree().getChildWithName (IDs::NOTES).getNumChildren(); }

    testsupport::TempFolder temp;
    testsupport::ScopedHome home { temp.getChildFile ("home") };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

// Copies everything up to the end of the first match of `after`, adds `inserted`, skips `dropped`
// bytes and copies the rest. With "<a/>b", "/>" and "x" the cut is at 2 + 2 = 4, giving "<a/>xb";
// with one byte dropped it gives "<a/>x". The marker must occur in the bytes.
juce::MemoryBlock withBytesReplaced (juce::MemoryBlock bytes, const char* after, const juce::MemoryBlock& inserted,
                                     int dropped = 0)
{
    const auto text = bytes.toString();
    // A character index serves as a byte offset here, which holds as long as the text before the
    // marker is ASCII.
    const int at = text.indexOf (after) + (int) strlen (after);
    juce::MemoryBlock result (bytes.getData(), (size_t) at);
    result.append (inserted.getData(), inserted.getSize());
    result.append (static_cast<const char*> (bytes.getData()) + at + dropped, bytes.getSize() - (size_t) (at + dropped));
    return result;
}
} // namespace

TEST (MainComponentDamagedProject, ADamagedProjectIsRefusedWithItsReasonUntilRead)
{
    ProjectWindow w;
    auto& project = w.appState.getProjectState();
    project.getNotes().addNote (60, 0.0, 0.5, 100, 1);
    project.getNotes().addNote (64, 0.5, 0.5, 100, 1);
    const auto good = w.temp.getChildFile ("good.hxv");
    // Saving also makes this path the current file, which every refused open must leave as it is.
    ASSERT_TRUE (w.appState.saveProject (good).wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));
    // The trailing space keeps "<NOTES" from matching; the UTF-8 case needs a real note element to
    // insert its byte into.
    ASSERT_TRUE (bytes.toString().contains ("<NOTE "));

    // The byte 0xff can't occur in valid UTF-8. The explicit length of 1 leaves out the literal's
    // terminating zero.
    const juce::MemoryBlock stray ("x", 1), badUtf8 ("\xff", 1);
    const struct
    {
        const char* name;
        juce::MemoryBlock damaged;
        // Only the start of the expected reason, so a case may leave out details such as the
        // element's name. The cut case halves the size the same way for data and text: 1001 bytes
        // would give a file of 500 and "ends at byte 500".
        juce::String reason;
    } cases[] = {
        { "cut.hxv", juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2),
          "The project file is cut short: it ends at byte " + juce::String ((int) bytes.getSize() / 2)
              + ", inside the project" },
        { "stray.hxv", withBytesReplaced (bytes, "/>", stray), "Not an XML project file: stray text inside the element " },
        { "utf8.hxv", withBytesReplaced (bytes, "<NOTE ", badUtf8),
          "Not an XML project file: it holds bytes that are not UTF-8 text" },
        { "mismatched.hxv", juce::MemoryBlock ("<PROJECT><A></B></PROJECT>", 26),
          "Not an XML project file: unreadable XML (mismatched tag at line 1)" },
        { "other.hxv", juce::MemoryBlock ("<SONG/>", 7), "Not a project file: the root element is \"SONG\"" },
    };

    auto& notices = *w.window->getNoticeArea();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = w.temp.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.damaged.getData(), c.damaged.getSize()));
        // Notices pile up over the cases, so the count before opening is the index of the new one:
        // with 2 present, the refusal is read at index 2.
        const int before = notices.getNumNotices();

        // Enters where the file dialog would hand over its result, so no native dialog is needed.
        w.window->getTransportBar()->handleOpenDialogResult (file);
        ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() > before; }, 30000)) << w.window->getStatusText();

        const auto notice = notices.getNotices()[before];
        EXPECT_TRUE (notice.startsWith ("Failed to open project " + juce::String (c.name) + ": " + c.reason)) << notice;
        EXPECT_EQ (w.window->getStatusText(), "Failed to open project: " + juce::String (c.name));
        EXPECT_EQ (w.noteCount(), 2) << "the open song was replaced";
        EXPECT_EQ (w.appState.currentFile, good.getFullPathName());
    }

    testsupport::writeSnapshot (*w.window, "damaged_project_notice");
}

// A save the last run never finished left its temporary files beside the project: the next start
// removes them, so the Files panel lists the one project there is.
TEST (MainComponentDamagedProject, LeftoversOfACutSaveGoAtTheNextStart)
{
    testsupport::TempFolder temp;
    testsupport::ScopedHome home { temp.getChildFile ("home") };
    juce::File folder;
    {
        // Plays the earlier run; its scope ends before the next AppState opens the same settings.
        AppState earlier { temp.getChildFile ("settings.xml") };
        folder = earlier.getOutputFolder();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (earlier.saveProject (folder.getChildFile ("song.hxv")).wasOk());
    }

    // The second name ends in .hxv, so if it stayed it could pass for a project; the first is a
    // hidden file on Unix-like systems.
    for (const auto* name : { ".song.hxv.0badf00d.tmp", "song_temp5e1f00d2.hxv" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PROJECT><NOTES><NOTE"));

    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (window);
    // Nothing is waited for here, so the removal must be done by the time the window is up. The
    // search flag doesn't exclude hidden files, so the dotted name would be counted too.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "the leftovers stayed";
    EXPECT_TRUE (folder.getChildFile ("song.hxv").existsAsFile());

    auto& files = *window.getWorkspace()->getFilesPanel();
    window.getWorkspace()->setStudioFolder (folder);
    ASSERT_TRUE (runUntil ([&] { return files.getNumVisibleEntries() > 0; }, 30000));
    EXPECT_EQ (files.getKindCount (1), 1) << "projects listed";
}
