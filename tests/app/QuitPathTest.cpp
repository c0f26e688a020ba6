#include "app/AppWindowRemote.h"

#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
juce::File appExecutable() { return juce::File (ORVANE_APP_PATH); }

/** A user and network namespace of its own gives the application a private loopback, so its
    fixed backend ports meet nothing else running on this machine. */
bool canIsolateNetwork()
{
    int error = 0;
    auto probe = PosixProcess::start ({ "unshare", { "-rn", "true" }, {}, {} }, error);
    return probe != nullptr && probe->waitForExit (5000) && !probe->isRunning() && error == 0
           && std::system ("unshare -rn true 2>/dev/null") == 0;
}

/** procfs files report a size of 0, so they are read to the end; a vanished process gives "". */
juce::String procText (int pid, const char* entry)
{
    const auto path = "/proc/" + std::to_string (pid) + "/" + entry;
    const int fd = ::open (path.c_str(), O_RDONLY);

    if (fd < 0)
        return {};

    std::string text;
    char buffer[4096];

    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) n);

    ::close (fd);
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String (text);
}

/** The backend the application started: its child running the server module. */
int backendChildOf (int parentPid)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (!name.containsOnly ("0123456789"))
            continue;

        const auto pid = name.getIntValue();
        const auto stat = procText (pid, "stat");
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        // After the command name: the state, then the parent's pid.
        if (fields.size() > 1 && fields[1].getIntValue() == parentPid
            && procText (pid, "cmdline").contains ("harmoback.server"))
            return pid;
    }

    return -1;
}

/** Gone, or only a zombie waiting for its new parent to reap it. */
bool processEnded (int pid)
{
    const auto stat = procText (pid, "stat");

    if (stat.isEmpty())
        return true;

    return stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWith ("Z");
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        juce::Thread::sleep (20);
    }

    return true;
}

struct QuitWay
{
    const char* name;
    std::function<bool (testsupport::AppWindowRemote&, int pid)> send;
};
} // namespace

// Each way of quitting goes down the one quit road: nothing unsaved, so no prompt; the backend the
// application started goes with it, and the process ends without the shutdown watchdog.
TEST (QuitPathTest, CloseCtrlQAndSigtermEachEndTheApplicationAndItsBackend)
{
    const auto app = appExecutable();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    testsupport::AppWindowRemote remote;

    if (!remote.isAvailable())
        GTEST_SKIP() << "no X display to drive";

    const bool isolated = canIsolateNetwork();

    if (!isolated && (PythonManager::isPortInUse (9000) || PythonManager::isPortInUse (9001)))
        GTEST_SKIP() << "the backend ports are taken and no private network is available";

    const QuitWay ways[] = {
        { "window close", [] (testsupport::AppWindowRemote& r, int) { return r.sendCloseRequest(); } },
        { "Ctrl+Q", [] (testsupport::AppWindowRemote& r, int) { return r.sendControlKey ('q'); } },
        { "SIGTERM", [] (testsupport::AppWindowRemote&, int pid) { return ::kill (pid, SIGTERM) == 0; } },
    };

    testsupport::TempFolder temp;

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);

        const auto log = temp.getChildFile (juce::File::createLegalFileName (way.name) + ".log");
        PosixProcess::Options options;
        options.workingFolder = app.getParentDirectory();
        options.outputLog = log;

        if (isolated)
        {
            options.executable = "unshare";
            options.arguments = { "-rn",
                                  "sh",
                                  "-c",
                                  "ip link set lo up 2>/dev/null; exec \"$0\"",
                                  app.getFullPathName() };
        }
        else
        {
            options.executable = app.getFullPathName();
        }

        int error = 0;
        auto process = PosixProcess::start (options, error);
        ASSERT_NE (process, nullptr) << "errno " << error;
        const int pid = (int) process->getPid();

        int backend = -1;
        const bool windowUp = remote.waitForWindow (pid, "Orvane", 15000);
        const bool up = windowUp && waitFor ([&] { return (backend = backendChildOf (pid)) > 0; }, 15000);

        if (up)
        {
            // Time for the link to come up, so that quitting tells the backend to shut down.
            juce::Thread::sleep (2500);
            ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 5000));

            ASSERT_TRUE (way.send (remote, pid));
            const bool exited = process->waitForExit (20000);

            // A clock would fail on a loaded machine; the watchdog says when it had to end the process.
            EXPECT_TRUE (exited) << log.loadFileAsString();
            EXPECT_FALSE (log.loadFileAsString().contains ("shutdown took too long")) << log.loadFileAsString();
            EXPECT_TRUE (waitFor ([&] { return processEnded (backend); }, 1000));

            // The backend heard the request before its process was stopped.
            const auto backendLog = app.getSiblingFile ("python_backend.log").loadFileAsString();
            EXPECT_TRUE (backendLog.contains ("osc /shutdown")) << backendLog;
        }
        else
        {
            ADD_FAILURE() << (windowUp ? "no backend was started\n" : "no window appeared\n")
                          << log.loadFileAsString();
        }

        // The backend runs in a session of its own, so it is found before the application goes.
        if (backend <= 0)
            backend = backendChildOf (pid);

        process->terminateGroup (500, 500);

        if (backend > 0 && !processEnded (backend))
            ::kill (backend, SIGKILL);
    }
}
