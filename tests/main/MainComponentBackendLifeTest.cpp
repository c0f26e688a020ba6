#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "backend/PosixProcess.h"
#include "engine/AudioEngine.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/window/NoticeArea.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using testsupport::runUntil;

namespace
{
constexpr int hangBoundMs = 30000;
using Variables = std::vector<std::pair<std::string, juce::String>>;

const juce::String offlineMark (juce::CharPointer_UTF8 ("\xe2\x97\x8b "));

juce::String realInterpreter()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::String (std::getenv ("PATH")), ":", {}))
        if (const auto candidate = juce::File (folder).getChildFile ("python3"); folder.isNotEmpty() && candidate.existsAsFile())
            return candidate.getFullPathName();

    return "/usr/bin/python3";
}

/** The pid of the server the window's launcher started, from the launcher's own log. */
int startedPid (const juce::File& serverLog)
{
    const auto marker = juce::String ("posix_spawn succeeded (pid: ");
    const auto text = serverLog.loadFileAsString();
    return text.contains (marker) ? text.fromLastOccurrenceOf (marker, false, false).getIntValue() : 0;
}

std::unique_ptr<juce::StreamingSocket> listenerOn (int port)
{
    auto socket = std::make_unique<juce::StreamingSocket>();
    return socket->createListener (port, "127.0.0.1") ? std::move (socket) : nullptr;
}

/** An installed application's folder (the backend package beside it and no script), with a
    `python3` first on PATH that notes each start of it in a file and runs the real one; the
    stand-in's other ports and its home reach it through its environment. */
struct Installed
{
    Installed()
    {
        folder = temp.getChildFile ("app");
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        EXPECT_TRUE (testsupport::HarmobackProcess::copyPackageInto (folder));
        ::chmod (folder.getChildFile ("harmoback").getFullPathName().toRawUTF8(), 0700);
        home.createDirectory();
        shims.createDirectory();

        const auto shim = shims.getChildFile ("python3");
        shim.replaceWithText ("#!/bin/sh\necho \"$$\" >> '" + starts.getFullPathName() + "'\nexec '" + realInterpreter()
                              + "' \"$@\"\n",
                              false, false, "\n");
        ::chmod (shim.getFullPathName().toRawUTF8(), 0700);
    }

    /** For the window about to start: its bridge reads the reply socket held so far, and the server's
        ports are let go for it to bind. */
    BackendLink::Settings settings()
    {
        auto s = testsupport::standInBackend (temp.getFolder(), oscPort, replyPort);
        s.boundReceiveSocket = std::move (heldReply);
        heldOsc.reset();
        heldHttp.reset();
        s.launcher.executableFolder = folder;
        s.pythonPath = {};
        s.firstRestartPauseMs = 200;
        return s;
    }

    int startsOfPython() const
    {
        juce::StringArray lines;
        lines.addLines (starts.loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size();
    }

    testsupport::TempFolder temp;
    juce::File folder, home = temp.getChildFile ("home"), shims = temp.getChildFile ("shims"),
                       starts = temp.getChildFile ("python-starts.txt");
    // The restarted server binds the same ports again: none may be handed meanwhile to a socket of
    // a test running beside this one. Each is claimed among the tests for the whole run, and held
    // bound until the window starts.
    int oscPort = testsupport::freeUdpPortKeptFree();
    int replyPort = testsupport::freeUdpPortKeptFree();
    int httpPort = testsupport::freeTcpPortKeptFree();
    std::shared_ptr<juce::DatagramSocket> heldOsc = testsupport::boundUdpSocket (oscPort),
                                          heldReply = testsupport::boundUdpSocket (replyPort);
    std::unique_ptr<juce::StreamingSocket> heldHttp = listenerOn (httpPort);
    testsupport::ScopedEnvironment environment { Variables { { "PATH", shims.getFullPathName() + ":" + juce::String (std::getenv ("PATH")) },
                                                   { "HARMOBACK_REPLY_PORT", juce::String (replyPort) },
                                                   { "HARMOBACK_HTTP_PORT", juce::String (httpPort) },
                                                   { "HARMOBACK_WEB_PORT", "0" },
                                                   { "HARMOBACK_HOME", home.getFullPathName() },
                                                   { "PYTHONDONTWRITEBYTECODE", "1" } } };
};
} // namespace

TEST (MainComponentBackendLife, TheBackendThatEndsIsToldAndStartedAgainUntilItKeepsEndingThenTheUserIsToldHow)
{
    Installed install;
    AppState appState (install.temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, install.settings());
    window.setSize (1100, 700);

    // Starting: no hint to start it by hand, which would be false for this moment.
    EXPECT_EQ (window.getBackendStatusText(), offlineMark + "Server starting...");

    const auto serverLog = window.getBackend().getLauncher().getServerLogFile();
    const auto backendLog = window.getBackend().getLauncher().getBackendLogFile().getFullPathName();
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected() && startedPid (serverLog) > 0; }, hangBoundMs))
        << serverLog.loadFileAsString() << window.getBackendStatusText();
    // One start of the interpreter: no probe of it before the server.
    EXPECT_EQ (install.startsOfPython(), 1);

    auto* notices = window.getNoticeArea();
    const auto command = "cd '" + install.folder.getFullPathName() + "' && python3 -m harmoback.server --server --port "
                         + juce::String (install.oscPort) + " --reply-port " + juce::String (install.replyPort);

    struct Death
    {
        const char* pause;
        int restart;
    };
    const Death deaths[] = { { "0.2", 1 }, { "0.4", 2 }, { "0.8", 3 }, { nullptr, 0 } };
    const int noticesAtStart = notices->getNumNotices();

    for (const auto& death : deaths)
    {
        SCOPED_TRACE (death.restart);
        const int pid = startedPid (serverLog);
        ASSERT_GT (pid, 0);
        ASSERT_EQ (::kill (pid, SIGKILL), 0);

        const auto ended = "The backend ended (killed by signal 9 (SIGKILL)). Its log: " + backendLog + ". ";
        const auto expected = death.pause != nullptr
                                  ? ended + "Starting it again in " + death.pause + " s (" + juce::String (death.restart) + " of 3)."
                                  : ended + "It was started again 3 times and ended each time; start it by hand with: " + command;

        // One notice of the backend's ends, updated where it stands: the user reads what happens now.
        ASSERT_TRUE (runUntil ([&] { return notices->getNotices().contains (expected); }, hangBoundMs))
            << notices->getNotices().joinIntoString ("\n");
        EXPECT_EQ (notices->getNumNotices(), noticesAtStart + 1);

        if (death.pause != nullptr)
        {
            EXPECT_EQ (window.getBackendStatusText(), offlineMark + "Backend ended (killed by signal 9 (SIGKILL)) - restarting...");

            // Connected again to a new server, the interpreter started once more for it.
            ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected() && startedPid (serverLog) != pid; }, hangBoundMs))
                << serverLog.loadFileAsString() << window.getBackendStatusText();
            EXPECT_EQ (install.startsOfPython(), 1 + death.restart);
            EXPECT_EQ (window.getBackendStatusText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Server Connected")));
        }
        else
        {
            EXPECT_EQ (window.getBackendStatusText(),
                       offlineMark + "Backend ended (killed by signal 9 (SIGKILL)) - start it with: " + command);
        }
    }

    // Given up: nothing starts it again. The link says so, and the timers due within twice the
    // longest pause have run without a launch.
    EXPECT_TRUE (window.getBackend().hasGivenUp());
    ASSERT_TRUE (testsupport::runTimersDueWithin (2 * 800));
    EXPECT_FALSE (window.getBackend().isRestarting());
    EXPECT_FALSE (window.getBackend().isStarting());
    EXPECT_FALSE (window.getBackend().getLauncher().isRunning());
    EXPECT_FALSE (window.isBackendConnected());
    EXPECT_EQ (install.startsOfPython(), 4);
    testsupport::writeSnapshot (window, "MainComponent_backend_gave_up_1100x700");

    // The user does as told: the backend started by hand, not by the window, is connected to. The
    // shim notes the interpreter's own pid before it runs, so the fifth line is that backend.
    juce::ChildProcess byHand;
    ASSERT_TRUE (byHand.start (juce::StringArray { "/bin/sh", "-c", command }, 0));
    struct StopByHand
    {
        ~StopByHand()
        {
            juce::StringArray lines;
            lines.addLines (install.starts.loadFileAsString());
            lines.removeEmptyStrings();

            if (lines.size() > 4 && lines[4].getIntValue() > 0)
                ::kill (lines[4].getIntValue(), SIGKILL);

            process.waitForProcessToFinish (hangBoundMs);
        }

        Installed& install;
        juce::ChildProcess& process;
    } stopByHand { install, byHand };

    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, hangBoundMs))
        << window.getBackendStatusText() << "\n" << notices->getNotices().joinIntoString ("\n");
    EXPECT_EQ (install.startsOfPython(), 5);
    EXPECT_EQ (window.getBackendStatusText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Server Connected")));
}

TEST (MainComponentBackendLife, AGenerationWaitingOnABackendThatEndsFailsAtOnceAndTheRestartedOneServesTheNext)
{
    Installed install;
    // A generation that takes long enough to be cut short: the stand-in stretches it.
    const testsupport::ScopedEnvironment slow (Variables { { "HARMOBACK_DELAY", "60" } });
    AppState appState (install.temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, install.settings());
    window.setSize (1100, 700);
    window.getGeneration().getWorkflow().setOutputFolder (install.temp.getChildFile ("output"));
    window.getGeneration().getWorkflow().setTaskPollEndpoint ("http://127.0.0.1:" + juce::String (install.httpPort) + "/");
    install.temp.getChildFile ("output").createDirectory();

    const auto serverLog = window.getBackend().getLauncher().getServerLogFile();
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected() && startedPid (serverLog) > 0; }, hangBoundMs))
        << serverLog.loadFileAsString();

    struct Failures final : AppState::Listener
    {
        void generationFailed (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } failures;
    appState.addListener (&failures);
    const juce::ScopeGuard unlisten { [&] { appState.removeListener (&failures); } };

    window.getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window.getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return appState.isGenerating(); }, hangBoundMs));

    const int pid = startedPid (serverLog);
    ASSERT_EQ (::kill (pid, SIGKILL), 0);

    // The restarted backend answers pings at once, so only the end of the old one can end the wait.
    ASSERT_TRUE (runUntil ([&] { return ! failures.messages.isEmpty(); }, hangBoundMs)) << window.getStatusText();
    EXPECT_EQ (failures.messages, juce::StringArray { "The backend ended during the generation (killed by signal 9 (SIGKILL))" });
    EXPECT_FALSE (appState.isGenerating());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected() && startedPid (serverLog) != pid; }, hangBoundMs))
        << serverLog.loadFileAsString();
}

TEST (MainComponentBackendLife, TheHintToStartTheBackendNamesWhatIsReallyMissing)
{
    struct Case
    {
        const char* name;
        bool package;
        bool pythonOnPath;
        const char* expected; // empty: the command
    };
    const Case cases[] = {
        { "no backend folder", false, true, "Server not found - no backend folder (harmoback/) beside the application" },
        { "no interpreter on PATH", true, false, "Server not found - no Python 3 interpreter (python3) on PATH" },
        { "installed layout, no script", true, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        const auto appFolder = temp.getChildFile ("app folder");
        appFolder.createDirectory();

        if (c.package)
        {
            ASSERT_TRUE (testsupport::HarmobackProcess::copyPackageInto (appFolder));
        }

        const auto emptyFolder = temp.getChildFile ("bin");
        emptyFolder.createDirectory();
        const testsupport::ScopedEnvironment path (
            Variables { { "PATH", c.pythonOnPath ? juce::String (std::getenv ("PATH")) : emptyFolder.getFullPathName() } });

        AppState appState (temp.getChildFile ("settings.xml"));
        hxv::AudioEngine engine;
        auto settings = testsupport::offlineBackend (temp.getFolder());
        settings.launcher.executableFolder = appFolder;
        MainComponent window (appState, engine, settings);

        EXPECT_EQ (window.getBackendStatusText(), offlineMark + "Server starting...");
        ASSERT_TRUE (runUntil ([&] { return window.getStatusText() != "Server starting..."; }, hangBoundMs));

        const auto command = "cd '" + appFolder.getFullPathName() + "' && python3 -m harmoback.server --server --port "
                             + juce::String (settings.sendPort) + " --reply-port " + juce::String (settings.receivePort);

        if (juce::String (c.expected).isNotEmpty())
        {
            EXPECT_EQ (window.getStatusText(), c.expected);
            EXPECT_EQ (window.getBackendStatusText(), offlineMark + c.expected);
            continue;
        }

        EXPECT_EQ (window.getStatusText(), "Server not found - start manually with: " + command);
        EXPECT_EQ (window.getBackendStatusText(), offlineMark + "Server Offline - Start with: " + command);

        // The hint, pasted into a shell in another folder, starts the backend on the window's ports.
        const auto home = temp.getChildFile ("home");
        home.createDirectory();
        const auto log = temp.getChildFile ("hinted.log");
        const auto line = command + " --http-port " + juce::String (testsupport::freeTcpPort()) + " --web-port 0 --home '"
                          + home.getFullPathName() + "'";
        int errorNumber = 0;
        auto hinted = PosixProcess::start ({ "/bin/sh", { "-c", line }, juce::File ("/"), log }, errorNumber);
        ASSERT_NE (hinted, nullptr) << errorNumber;
        const auto listening = "listening on udp 127.0.0.1:" + juce::String (settings.sendPort) + ", replies to 127.0.0.1:"
                               + juce::String (settings.receivePort);
        runUntil ([&] { return log.loadFileAsString().contains (listening) || ! hinted->isRunning(); }, hangBoundMs);
        const auto output = log.loadFileAsString();
        hinted->terminateGroup (2000, 2000);
        EXPECT_TRUE (output.contains (listening)) << output;
    }
}
