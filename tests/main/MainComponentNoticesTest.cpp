#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "instruments/PluginHostManager.h"
#include "library/InstrumentCatalog.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/prompt/PromptHistoryStore.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/window/NoticeArea.h"
#include "util/FileManagerLauncher.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

// Every file found damaged at start (settings, prompt history, agent threads, instrument catalogue,
// VST3 plug-in list) is set aside and named in the one notice area, which keeps each notice until
// the user has read it, while the status line moves on to "Ready" and later news.
TEST (MainComponentNotices, FilesSetAsideAtStartAreNamedUntilTheUserHasReadThem)
{
    testsupport::TempFolder temp;
    const auto settings = temp.getChildFile ("settings.xml");
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><?x?>n"));

    const auto threads = temp.getChildFile ("agent_threads.json");
    ASSERT_TRUE (threads.replaceWithText ("{\"threads\": [ {\"thread_id\": "));
    getAgentThreadsFileOverride() = threads.getFullPathName();

    const juce::File damagedFiles[] = { PromptHistoryStore::getDefaultHistoryFile(), hxv::getInstrumentCatalogFile(),
                                        hxv::PluginHostManager::getKnownPluginsFile() };
    const char* damagedTexts[] = { "[{\"prompt\": \"lo", "{\"items\": [{\"id\": \"sfz:mine\", \"display_na",
                                   "<?xml version=\"1.0\"?><KNOWNPLUGINS><PLUGIN name=" };

    for (size_t i = 0; i < std::size (damagedFiles); ++i)
    {
        ASSERT_TRUE (damagedFiles[i].getParentDirectory().createDirectory());
        ASSERT_TRUE (damagedFiles[i].replaceWithText (damagedTexts[i]));
    }

    const juce::ScopeGuard cleanUp { [&]
    {
        getAgentThreadsFileOverride() = {};

        for (const auto& file : damagedFiles)
            for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                           file.getFileName() + "*"))
                f.deleteFile();
    } };

    {
        AppState appState (settings);
        hxv::AudioEngine engine;
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (1100, 700);
        UserInput::showOnDesktop (window);
        auto& notices = *window.getNoticeArea();

        // Later news replaces the status line, never the notices.
        window.setStatusText ("Ready");
        testsupport::pumpMessages (1200);
        ASSERT_TRUE (notices.isShowing());

        const juce::StringArray expected {
            "Settings file was damaged - kept as settings.xml.damaged, starting with default settings",
            "Prompt history was damaged - kept as prompt_history.json.damaged, starting with an empty history",
            "Agent threads file was damaged - kept as agent_threads.json.damaged, starting with no threads",
            "Instrument catalog could not be read",
            "VST3 plug-in list was damaged - kept as vst3_plugins.xml.damaged",
        };
        ASSERT_EQ (notices.getNumNotices(), expected.size()) << notices.getNotices().joinIntoString ("\n");

        for (int i = 0; i < expected.size(); ++i)
            EXPECT_TRUE (notices.getNotices()[i].startsWith (expected[i])) << notices.getNotices()[i];

        testsupport::writeSnapshot (window, "notices-at-start-1100x700");
        window.setSize (1920, 1080);
        ASSERT_TRUE (testsupport::handlePostedMessages());
        testsupport::writeSnapshot (window, "notices-at-start-1920x1080");

        // Each OK marks the notice shown as read and shows the next; the last one hides the area.
        for (int read = 0; read < expected.size(); ++read)
        {
            SCOPED_TRACE (read);
            EXPECT_TRUE (notices.getShownNotice().startsWith (expected[read]));
            UserInput::click (notices.getReadButton());
            ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() == expected.size() - read - 1; }));
        }

        EXPECT_FALSE (notices.isVisible());
    }
}

// When no program answers (no xdg-open, no file manager on the bus), the summary's Open Audio,
// Reveal Folder and Open MIDI say so in the notice area with the path to copy, not only in a log.
TEST (MainComponentNotices, AFileManagerThatNeverAnsweredLeavesThePathToCopy)
{
    util::ScopedFileManagerRunner nobodyAnswers ([] (const juce::StringArray&) { return false; });
    testsupport::TempFolder temp;
    const auto song = temp.getChildFile ("Songs").getChildFile ("song.wav");
    const auto midi = song.withFileExtension (".mid");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText ("RIFF"));
    ASSERT_TRUE (midi.replaceWithText ("MThd"));

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    auto& notices = *window.getNoticeArea();

    GenerationSummary summary;
    summary.audioPath = song.getFullPathName();
    summary.midiPath = midi.getFullPathName();

    const std::pair<const char*, juce::String> cases[] = {
        { "Open Audio", "No program answered to open the file - copy it from here: " + song.getFullPathName() },
        { "Reveal Folder", "No file manager answered - copy it from here: " + song.getFullPathName() },
        { "Open MIDI", "No program answered to open the file - copy it from here: " + midi.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        const auto& button = c.first;
        const auto& notice = c.second;
        SCOPED_TRACE (button);
        // Each action closes the summary, so it is shown again for the next.
        window.getGeneration().showGenerationSummary (summary);
        auto* dialog = window.getGeneration().getSummaryDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (runUntil ([&] { return dialog->isShowing(); }));
        auto* b = testsupport::findButtonByText (*dialog, button);
        ASSERT_NE (b, nullptr);
        UserInput::click (*b);
        EXPECT_TRUE (runUntil ([&] { return notices.getNotices().contains (notice); }))
            << notices.getNotices().joinIntoString ("\n");
    }

    testsupport::writeSnapshot (window, "notice-nobody-answered-1100x700");
}

// A summary shown while the focus is still on its way back to the composer from the one before
// stays in front, where a click on it lands. The composer here cannot take the focus, so the
// return keeps trying, as it does while a window manager hands the focus back late.
TEST (MainComponentNotices, ASummaryShownWhileTheFocusGoesBackToTheComposerStaysInFront)
{
    util::ScopedFileManagerRunner nobodyAnswers ([] (const juce::StringArray&) { return false; });
    testsupport::TempFolder temp;
    const auto song = temp.getChildFile ("song.wav");
    ASSERT_TRUE (song.replaceWithText ("RIFF"));

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    window.getPromptPanel()->getComposerEditor().setWantsKeyboardFocus (false);

    GenerationSummary summary;
    summary.audioPath = song.getFullPathName();
    window.getGeneration().showGenerationSummary (summary);
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog()->isShowing(); }));
    window.getGeneration().getSummaryDialog()->closeButtonPressed();

    window.getGeneration().showGenerationSummary (summary);
    auto* next = window.getGeneration().getSummaryDialog();
    ASSERT_TRUE (runUntil ([&] { return next->isShowing(); }));
    testsupport::pumpMessages (500); // the time of several tries to give the composer the focus

    auto& desktop = juce::Desktop::getInstance();
    EXPECT_EQ (desktop.getComponent (desktop.getNumComponents() - 1), next);
    auto* reveal = testsupport::findButtonByText (*next, "Reveal Folder");
    ASSERT_NE (reveal, nullptr);
    UserInput::click (*reveal);
    const auto notice = "No file manager answered - copy it from here: " + song.getFullPathName();
    EXPECT_TRUE (runUntil ([&] { return window.getNoticeArea()->getNotices().contains (notice); }))
        << window.getNoticeArea()->getNotices().joinIntoString ("\n");
}

// A backend that sends error after error (garbage from its own port) fills one notice that counts
// them, never a stack of boxes over the window; once read, the next error starts a fresh notice.
TEST (MainComponentNotices, BackendErrorsGatherIntoOneNoticeAndOpenNoBox)
{
    testsupport::FakePeerWindow rig;
    auto& window = rig.window;
    auto& peer = rig.peer;
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }));
    auto& notices = *window.getNoticeArea();
    const int before = notices.getNumNotices();

    constexpr int errors = 200, burst = 20;
    const auto lastCounted = [&notices] (int i)
    {
        return notices.getNotices().joinIntoString ("\n").contains ("the last: garbage " + juce::String (i) + ")");
    };

    // In bursts a socket's buffer holds on a busy machine, each counted before the next.
    for (int first = 0; first < errors; first += burst)
    {
        for (int i = first; i < first + burst; ++i)
            peer.send ("/error", R"({"code": 500, "message": "garbage )" + juce::String (i) + R"("})");

        ASSERT_TRUE (runUntil ([&] { return lastCounted (first + burst - 1); }, 20000))
            << notices.getNotices().joinIntoString ("\n");
    }

    const auto gathered = "Backend error: garbage 0 (" + juce::String (errors - 1)
                          + " more backend errors since; the last: garbage " + juce::String (errors - 1) + ")";
    ASSERT_TRUE (runUntil ([&] { return notices.getNotices().contains (gathered); }, 20000))
        << notices.getNotices().joinIntoString ("\n");
    EXPECT_EQ (notices.getNumNotices(), before + 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    testsupport::writeSnapshot (window, "notices-backend-errors-1100x700");

    while (notices.getNumNotices() > 0)
    {
        const int left = notices.getNumNotices();
        UserInput::click (notices.getReadButton());
        ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() < left; }));
    }

    peer.send ("/error", R"({"code": 500, "message": "fresh"})");
    ASSERT_TRUE (runUntil ([&] { return notices.getNumNotices() == 1; }));
    EXPECT_EQ (notices.getShownNotice(), "Backend error: fresh");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
