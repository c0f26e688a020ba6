#include "StandInRig.h"

#include "backend/PythonManager.h"
#include "support/FakeOscPeer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

using testsupport::runUntil;
using testsupport::ScopedEnvironment;

namespace
{
constexpr int launchTimeoutMs = 20000;

struct LaunchOutcome
{
    int calls = 0;
    bool launched = false;

    PythonManager::LaunchCallback callback()
    {
        return [this] (bool ok)
        {
            launched = ok;
            ++calls;
        };
    }
};

PythonManager::Settings settingsFor (const juce::File& executableFolder, int port)
{
    PythonManager::Settings settings;
    settings.executableFolder = executableFolder;
    settings.port = port;
    return settings;
}

/** The log's lines, whatever their line ends. */
juce::StringArray linesOf (const juce::File& log)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int spawnedPid (const juce::String& serverLog)
{
    const auto marker = juce::String ("posix_spawn succeeded (pid: ");
    return serverLog.fromFirstOccurrenceOf (marker, false, false).getIntValue();
}
} // namespace

TEST (IntegrationLauncher, StartsTheStandInThatTheBridgeReachesAndStopsIt)
{
    // An executable folder with the package beside it, as the build lays it out.
    testsupport::TempFolder install;
    const auto& executableFolder = install.getFolder();
    ASSERT_TRUE (testsupport::HarmobackProcess::copyPackageInto (executableFolder));
    ::chmod (executableFolder.getChildFile ("harmoback").getFullPathName().toRawUTF8(), 0700);
    const auto home = install.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    const int backendPort = testsupport::freeUdpPort();
    const int replyPort = testsupport::freeUdpPort();
    const int httpPort = testsupport::freeTcpPort();

    // The launcher names only the service's own port; the rest reaches it through its environment,
    // so that nothing here touches the fixed ports of the application.
    const ScopedEnvironment environment ({ { "HARMOBACK_REPLY_PORT", juce::String (replyPort) },
                                           { "HARMOBACK_HTTP_PORT", juce::String (httpPort) },
                                           { "HARMOBACK_HOME", home.getFullPathName() },
                                           { "PYTHONDONTWRITEBYTECODE", "1" } });

    PythonManager manager (settingsFor (executableFolder, backendPort));
    LaunchOutcome outcome;
    manager.startAsync ({}, {}, outcome.callback());
    ASSERT_TRUE (runUntil ([&] { return outcome.calls > 0; }, launchTimeoutMs));
    const auto serverLog = manager.getServerLogFile().loadFileAsString();
    ASSERT_TRUE (outcome.launched) << serverLog;
    EXPECT_TRUE (manager.isRunning());

    EXPECT_EQ (manager.getServerLogFile().getParentDirectory(), executableFolder);
    const auto serverLines = linesOf (manager.getServerLogFile());
    EXPECT_TRUE (serverLines.contains ("Project root: " + executableFolder.getFullPathName())) << serverLog;
    EXPECT_TRUE (serverLines.contains ("Arguments: -X utf8 -m harmoback.server --gateway --port "
                                       + juce::String (backendPort) + " --verbose"))
        << serverLog;
    const int pid = spawnedPid (serverLog);
    ASSERT_GT (pid, 0) << serverLog;

    {
        // Pings that go out before the service listens are simply retried.
        testsupport::BridgeRecorder recorder;
        OSCBridge bridge (replyPort, backendPort, "127.0.0.1");
        bridge.setTimings (testsupport::scaledTimings (5));
        bridge.addListener (&recorder);
        ASSERT_TRUE (bridge.connect());
        const auto connected = [&] { return bridge.getConnectionState() == OSCBridge::Connected; };
        ASSERT_TRUE (runUntil (connected, launchTimeoutMs))
            << manager.getBackendLogFile().loadFileAsString();
        EXPECT_EQ (recorder.connectionChanges, (std::vector<bool> { true }));
        bridge.removeListener (&recorder);
    }

    // The service's own output goes to the backend log, copied from its pipe a moment after the
    // service may already answer.
    const auto listening = "listening on udp 127.0.0.1:" + juce::String (backendPort) + ", replies to 127.0.0.1:"
                           + juce::String (replyPort);
    EXPECT_TRUE (runUntil ([&] { return manager.getBackendLogFile().loadFileAsString().contains (listening); },
                           launchTimeoutMs))
        << manager.getBackendLogFile().loadFileAsString();

    const auto stopStarted = juce::Time::getMillisecondCounterHiRes();
    manager.stop();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - stopStarted;
    EXPECT_LT (stopMs, 30000.0);
    EXPECT_FALSE (manager.isRunning());
    // Ended and reaped: the id names no process any more.
    EXPECT_EQ (::kill (pid, 0), -1);
    EXPECT_EQ (errno, ESRCH);
    // It ended on the polite signal, not the forced one.
    EXPECT_TRUE (manager.getBackendLogFile().loadFileAsString().contains ("shutting down"));

    manager.stop();
    EXPECT_FALSE (manager.isRunning());
}

TEST (IntegrationLauncher, AdoptsTheStandInThatAlreadyHoldsThePort)
{
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort());
    ASSERT_TRUE (backend.start()) << backend.getLog();

    testsupport::TempFolder install;
    PythonManager manager (settingsFor (install.getFolder(), backend.getOscPort()));
    LaunchOutcome outcome;
    manager.startAsync ({}, {}, outcome.callback());
    ASSERT_TRUE (runUntil ([&] { return outcome.calls > 0; }, launchTimeoutMs));

    EXPECT_TRUE (outcome.launched);
    EXPECT_FALSE (manager.isRunning());   // adopted, not started
    const auto reuseLine = "Reusing existing backend server on port " + juce::String (backend.getOscPort());
    const auto lines = linesOf (manager.getServerLogFile());
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], reuseLine);
    // The process that holds the port is named, so a port taken by another program shows in the log.
    EXPECT_TRUE (lines[1].startsWith ("Port " + juce::String (backend.getOscPort()) + " is held by pid ")
                 && lines[1].fromLastOccurrenceOf (": ", false, false).startsWith ("python"))
        << lines[1];
    EXPECT_FALSE (manager.getBackendLogFile().exists());

    // Stopping leaves the adopted server alone.
    manager.stop();
    EXPECT_TRUE (backend.isRunning());
}
