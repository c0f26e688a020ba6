#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/generation/GenerationFixtures.h"
#include "support/FileDialogAnswer.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/NoticeArea.h"

#include <gtest/gtest.h>

// A save or export goes where its dialog offers, into a folder a new user does not have yet, and one
// that fails says why and where in the notice area, which keeps it until it is read.

using testsupport::runUntil;

namespace
{
constexpr int saveProjectAs = 2, exportLiveMix = 5, exportMidi = 3;

struct SaveWindow
{
    SaveWindow()
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
    }

    ~SaveWindow() { window.reset(); }

    testsupport::TempFolder temp;
    testsupport::ScopedHome home { temp.getChildFile ("home") };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST (MainComponentSaveFailures, ExportMidiOfAnEmptyProjectMakesTheOfferedFolder)
{
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).createDirectory());
    SaveWindow w;
    const auto offered = w.appState.getOutputFolder();
    ASSERT_FALSE (offered.exists()) << "a new user has no song folder yet";

    w.window->getTransportBar()->handleSaveExportMenuResult (exportMidi);
    const auto target = offered.getChildFile ("empty.mid");
    ASSERT_TRUE (testsupport::answerFileDialog (target));
    ASSERT_TRUE (runUntil ([&] { return w.window->getStatusText().isNotEmpty(); }, 30000));

    EXPECT_EQ (w.window->getStatusText(), "Saved: empty.mid");
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (w.window->getNoticeArea()->getNumNotices(), 0);
}

TEST (MainComponentSaveFailures, AFailedSaveOrExportSaysWhyAndWhereUntilRead)
{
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
        SaveWindow w;
        w.window->getTransportBar()->handleOpenDialogResult (
            testsupport::writeMidiSong (w.temp.getChildFile ("song.mid"), { { "Bass", 0, 33 } }, 2, 120.0));

        // A file where the folder should be: refused even for a test that runs as root.
        const auto blocker = w.temp.getChildFile ("blocked");
        ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
        const auto target = blocker.getChildFile (c.file);

        w.window->getTransportBar()->handleSaveExportMenuResult (c.menuItem);
        ASSERT_TRUE (testsupport::answerFileDialog (target));
        auto& notices = *w.window->getNoticeArea();
        ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() > 0; }, 60000)) << w.window->getStatusText();

        const auto notice = notices.getShownNotice();
        EXPECT_TRUE (w.window->getStatusText().startsWith ("Failed to ")) << w.window->getStatusText();
        EXPECT_TRUE (notice.startsWith (c.failedTo + blocker.getFullPathName() + ": ")) << notice;
        EXPECT_TRUE (notice.endsWith ("Not a directory")) << notice;
        EXPECT_TRUE (blocker.existsAsFile()) << "the file in the way is left as it was";
        testsupport::writeSnapshot (*w.window, "save_failure_notice");
    }
}
