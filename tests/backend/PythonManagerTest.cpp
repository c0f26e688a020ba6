/*
 * Runs PythonManager against temporary installs that hold a small fake server, and checks
 * launching, adopting, stopping, failing and the search for an interpreter. A launch is
 * asynchronous: startAsync returns at once, and the test pumps messages with runUntil until the
 * LaunchResult has counted a callback. What happened is then read from two logs beside the
 * executable, one written by the manager and one with the server's own output. The process tests
 * at the end of the launch path use PosixProcess directly.
 */
#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"

#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Reports how it was started, then idles until it is stopped. Each line is flushed, as output to a
// file would otherwise sit in Python's buffer; "ready" comes last, so once it is in the log the
// other lines are too.
const char* const plainServer = R"(import os, sys, time
print("cwd=" + os.getcwd(), flush=True)
print("argv=" + " ".join(sys.argv[1:]), flush=True)
print("utf8=" + str(sys.flags.utf8_mode), flush=True)
print("ready", flush=True)
while True:
    time.sleep(0.05)
)";

// Ignores SIGTERM before it prints "ready". A test that waits for that word therefore knows that a
// polite request to end will have no effect.
const char* const stubbornServer = R"(import signal, time
signal.signal(signal.SIGTERM, signal.SIG_IGN)
print("ready", flush=True)
while True:
    time.sleep(0.05)
)";

// chmod sets the mode exactly, whatever the umask is. The default of 0700 shuts out group and
// others; tests pass a wider mode to make a folder unacceptable.
void makePrivate (const juce::File& folder, int mode = 0700)
{
    ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);
}

/** A temporary install: the executable's folder, and a fake harmoback package at the project root. */
struct BackendInstall
{
    // With the package beside the executable both share the root; otherwise the executable sits
    // four folders down and the root has to be found by walking up.
    explicit BackendInstall (bool packageBesideExecutable, const char* serverScript = plainServer)
    {
        root = temp.getFolder();
        exeFolder = packageBesideExecutable ? root : root.getChildFile ("build/bin/Release/app");
        exeFolder.createDirectory();

        // Covers the executable's folder and each one above it up to and including the root. A
        // umask that leaves folders writable by others would otherwise make the launch refuse the
        // install.
        for (auto f = exeFolder; f != root.getParentDirectory(); f = f.getParentDirectory())
            makePrivate (f);

        const auto package = root.getChildFile ("harmoback");
        package.createDirectory();
        makePrivate (package);
        package.getChildFile ("__init__.py").replaceWithText ({});
        package.getChildFile ("server.py").replaceWithText (serverScript);
    }

    PythonManager::Settings settings (int port) const
    {
        // Sets the folder and the port and leaves the other settings at their defaults.
        PythonManager::Settings s;
        s.executableFolder = exeFolder;
        s.port = port;
        return s;
    }

    testsupport::TempFolder temp;
    juce::File root, exeFolder;
};

// Collects the answer of one launch. The callback keeps a pointer to this object, so it must stay
// in place and outlive any callback that can still arrive.
struct LaunchResult
{
    // A count rather than a flag: it tells "no answer yet" from "answered false".
    int calls = 0;
    bool value = false;

    PythonManager::LaunchCallback callback()
    {
        // The members are plain, not atomic, so the callback has to run on the thread that reads
        // them.
        return [this] (bool ok)
        {
            value = ok;
            ++calls;
        };
    }
};

// Lines without their endings, blank ones dropped. A file that doesn't exist gives an empty list,
// so callers can poll before the log is there.
juce::StringArray logLines (const juce::File& f)
{
    juce::StringArray lines;
    lines.addLines (f.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

// The pid from the manager's log, or 0 when no start was logged. From "posix_spawn succeeded (pid:
// 1234)" the text after "pid: " is "1234)", and getIntValue stops at the bracket.
int spawnedPid (const juce::File& serverLog)
{
    for (auto& line : logLines (serverLog))
        if (line.startsWith ("posix_spawn succeeded (pid: "))
            return line.fromFirstOccurrenceOf ("pid: ", false, false).getIntValue();

    return 0;
}

// Signal 0 delivers nothing and just tests for the process. Failing for lack of permission still
// means it exists; only ESRCH means it doesn't. A child that has ended but was not waited for also
// counts as existing. Zero and negative numbers are ruled out first, as kill would take them for
// process groups.
bool processExists (int pid)
{
    return pid > 0 && (::kill (pid, 0) == 0 || errno != ESRCH);
}
} // namespace

TEST (PythonManagerLaunch, StartsTheServerInTheProjectRootAndStopsIt)
{
    struct Case
    {
        const char* name;
        bool packageBesideExecutable;
        const char* script;
    };

    // The last case can't be ended by SIGTERM, so stop has to go further to get rid of the server.
    const Case cases[] = {
        { "package beside the executable", true, plainServer },
        { "package four levels up", false, plainServer },
        { "server ignores SIGTERM", true, stubbornServer },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the manager, so the manager is destroyed while its folder is still
        // there.
        BackendInstall install (c.packageBesideExecutable, c.script);
        const auto port = testsupport::freeUdpPort();
        PythonManager manager (install.settings (port));
        LaunchResult launch;

        manager.startAsync ({}, {}, launch.callback());
        // Waiting on the count, not on the value, also ends the wait when a launch fails.
        ASSERT_TRUE (testsupport::runUntil ([&] { return launch.calls > 0; }, 20000));
        EXPECT_TRUE (launch.value);
        EXPECT_TRUE (manager.isRunning());

        const auto serverLog = install.exeFolder.getChildFile ("python_server.log");
        const auto lines = logLines (serverLog);
        // Stops the test here if the log is too short for the two indexed reads that follow.
        ASSERT_GE (lines.size(), 2);
        EXPECT_EQ (lines[0], "PythonManager starting...");
        EXPECT_EQ (lines[1], "Project root: " + install.root.getFullPathName());
        EXPECT_TRUE (lines.contains ("Launching with posix_spawn..."));
        EXPECT_TRUE (lines.contains ("Arguments: -X utf8 -m harmoback.server --gateway --port " + juce::String (port)
                                     + " --verbose"));
        // Looks at the raw text, because logLines strips the line endings this checks.
        EXPECT_TRUE (serverLog.loadFileAsString().contains ("\r\n"));

        const auto backendLog = install.exeFolder.getChildFile ("python_backend.log");
        // The callback may come before Python has run its first line. Waiting for "ready" also
        // makes sure the stubborn server already ignores SIGTERM when stop is called.
        ASSERT_TRUE (testsupport::runUntil ([&] { return backendLog.loadFileAsString().contains ("ready"); }, 20000))
            << backendLog.loadFileAsString();

        // Compares pointers, which works because the table copies the pointer of the same
        // constant. The other script prints nothing but "ready".
        if (c.script == plainServer)
        {
            const auto output = logLines (backendLog);
            EXPECT_TRUE (output.contains ("cwd=" + install.root.getFullPathName()));
            // Python takes "-X utf8 -m harmoback.server" for itself, so the script sees just the
            // rest; the utf8 line below proves that the first option arrived.
            EXPECT_TRUE (output.contains ("argv=--gateway --port " + juce::String (port) + " --verbose"));
            EXPECT_TRUE (output.contains ("utf8=1"));
        }

        struct stat info {};
        ASSERT_EQ (::stat (backendLog.getFullPathName().toRawUTF8(), &info), 0);
        // The mask removes the file type bits and leaves the permissions: read and write for the
        // owner, nothing for anyone else.
        EXPECT_EQ (info.st_mode & 0777, 0600u);

        // Taken before the stop, to have a pid to look for afterwards.
        const auto pid = spawnedPid (serverLog);
        ASSERT_GT (pid, 0);
        manager.stop();
        EXPECT_FALSE (manager.isRunning());
        // Checked without waiting: by the time stop returns, the server must have ended and been
        // reaped, or its pid would still be found.
        EXPECT_FALSE (processExists (pid));

        // Stopping again with nothing running must do no harm.
        manager.stop();
        EXPECT_FALSE (manager.isRunning());
    }
}

TEST (PythonManagerLaunch, AdoptsAServerOfThisUserWithoutStartingOne)
{
    BackendInstall install (true);
    // Stands in for a running server: a socket on the port, owned by this user, is what the
    // manager finds.
    juce::DatagramSocket heldByUs;
    ASSERT_TRUE (heldByUs.bindToPort (0, "127.0.0.1"));
    const auto port = heldByUs.getBoundPort();

    PythonManager manager (install.settings (port));
    LaunchResult launch;
    manager.startAsync ({}, {}, launch.callback());
    ASSERT_TRUE (testsupport::runUntil ([&] { return launch.calls > 0; }, 20000));

    // The launch counts as a success although no process was started.
    EXPECT_TRUE (launch.value);
    // The log names the process that holds the port: here this test's.
    EXPECT_EQ (install.exeFolder.getChildFile ("python_server.log").loadFileAsString(),
               "Reusing existing backend server on port " + juce::String (port) + "\r\nPort " + juce::String (port)
                   + " is held by pid " + juce::String ((int) ::getpid()) + ": orvane_tests\r\n");
    EXPECT_FALSE (install.exeFolder.getChildFile ("python_backend.log").exists());
    // isRunning speaks of a child the manager started itself, so it stays false for an adopted
    // server.
    EXPECT_FALSE (manager.isRunning());
    EXPECT_TRUE (manager.getLaunchProblem().isEmpty());
    // Stopping must leave an adopted server alone; the port is still taken afterwards.
    manager.stop();
    EXPECT_TRUE (PythonManager::isPortInUse (port));
}

// A child forked while the port was probed (the settings probe the framework forks at start) kept
// the first probe's socket until its exec; the second probe then found the port taken, and the
// application adopted a backend nobody ran, never starting its own.
TEST (PythonManagerLaunch, AFreePortStaysFreeWhileTheProcessForks)
{
    // The picker is closed at the end of the inner block, which leaves a port number that was free
    // a moment ago.
    int port = 0;
    {
        juce::DatagramSocket picker;
        ASSERT_TRUE (picker.bindToPort (0, "127.0.0.1"));
        port = picker.getBoundPort();
    }

    // Both are shared with the forking thread, hence atomic.
    std::atomic<bool> forking { true };
    std::atomic<int> children { 0 };
    std::thread forker ([&]
    {
        while (forking)
        {
            // A child that takes its time before it execs, as one on a loaded machine does.
            if (const auto child = ::fork(); child == 0)
            {
                ::usleep (2000);
                ::_exit (0);
            }
            else if (child > 0)
            {
                // Just one child is alive at a time: the loop waits for it, which also keeps ended
                // children from piling up. At 2 ms or more per child, 100 of them take at least
                // 0.2 s.
                ++children;
                ::waitpid (child, nullptr, 0);
            }
        }
    });

    int takenReadings = 0;
    // A limit of 60 seconds, so a machine too slow to reach both counts fails the last check
    // instead of looping on.
    const auto end = juce::Time::getMillisecondCounter() + 60000;

    // Probe after probe, so that most forks come while a probe is under way.
    for (int probe = 0; (probe < 2000 || children < 100) && juce::Time::getMillisecondCounter() < end; ++probe)
    {
        takenReadings += PythonManager::isPortInUse (port) ? 1 : 0;
        std::this_thread::yield();
    }

    // The thread must be joined before it goes out of scope, and the count of children is final
    // only after that.
    forking = false;
    forker.join();
    EXPECT_EQ (takenReadings, 0) << "among probes beside " << children.load() << " forks";
    // Without enough forks beside the probes, finding no false reading would prove little.
    EXPECT_GE (children.load(), 100);
}

TEST (PythonManagerLaunch, ReportsLaunchesThatCannotStart)
{
    struct Case
    {
        const char* name;
        juce::String python;
        bool openProjectRoot;
        const char* expectedLine;
    };

    // errno 2 is ENOENT. The second line ends where the folder's path would follow, as that
    // differs with each run; it is searched for as part of the log.
    const Case cases[] = {
        { "missing interpreter", "/nonexistent/python3", false,
          "ERROR: posix_spawn failed. errno=2 (No such file or directory)" },
        { "project root writable by others", {}, true, "ERROR: backend folder not owned by user: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BackendInstall install (true);

        // Has to come after the install is built, since its constructor makes the root private.
        if (c.openProjectRoot)
            makePrivate (install.root, 0777);

        PythonManager manager (install.settings (testsupport::freeUdpPort()));
        LaunchResult launch;
        manager.startAsync (c.python, {}, launch.callback());
        // A launch that fails must still answer, or the caller would wait for ever.
        ASSERT_TRUE (testsupport::runUntil ([&] { return launch.calls > 0; }, 20000));

        EXPECT_FALSE (launch.value);
        EXPECT_FALSE (manager.isRunning());
        const auto log = install.exeFolder.getChildFile ("python_server.log").loadFileAsString();
        EXPECT_TRUE (log.contains (c.expectedLine)) << log;
        EXPECT_FALSE (log.contains ("posix_spawn succeeded"));
        makePrivate (install.root);
    }
}

TEST (PythonManagerLaunch, DestroyingDuringALaunchDropsTheCallbackAndLeavesNoServer)
{
    BackendInstall install (true);
    // Lives outside the inner block, so a callback that wrongly came after the manager's end would
    // be counted here and not write to a dead object.
    LaunchResult launch;
    const auto serverLog = install.exeFolder.getChildFile ("python_server.log");

    {
        // The block ends right after startAsync, so the destructor runs while the launch may be at
        // any stage.
        PythonManager manager (install.settings (testsupport::freeUdpPort()));
        manager.startAsync ({}, {}, launch.callback());
    }

    // The manager joined its launcher on the way out: what it posted has been handled after this.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (launch.calls, 0);
    // Two endings pass: no server was started, where the pid is 0 and counts as not existing, or
    // one was started and has gone. The log is read again on each try.
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! processExists (spawnedPid (serverLog)); }))
        << "the server " << spawnedPid (serverLog) << " still runs";
}

// The first case also has a private venv, which shows that the bundled interpreter wins when both
// are there.
TEST (PythonManagerSearch, PrefersABundledInterpreterThenASafeVenv)
{
    struct Case
    {
        const char* name;
        bool bundled;
        int venvMode; // 0: no .venv
        bool expectVenv;
    };

    const Case cases[] = {
        { "bundled interpreter", true, 0700, false },
        { "private venv four levels up", false, 0700, true },
        { "venv writable by the group", false, 0770, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The package is not beside the executable here, so the venv at the root lies four levels
        // above it.
        BackendInstall install (false);
        const auto bundled = install.exeFolder.getChildFile ("python/bin/python3");
        const auto venvPython = install.root.getChildFile (".venv/bin/python");

        if (c.bundled)
            bundled.create();

        if (c.venvMode != 0)
        {
            // Creates the missing parent folders too. The file stays empty, so it has to be chosen
            // by its place and permissions, not by running it.
            venvPython.create();
            makePrivate (venvPython, 0700);
            makePrivate (venvPython.getParentDirectory());
            makePrivate (install.root.getChildFile (".venv"), c.venvMode);
        }

        const auto found = PythonManager::findPython (install.exeFolder);

        // When the venv is refused, the result depends on what the machine has on its PATH, so the
        // last branch can only rule the venv out.
        if (c.bundled)
            EXPECT_EQ (found, bundled.getFullPathName());
        else if (c.expectVenv)
            EXPECT_EQ (found, venvPython.getFullPathName());
        else
            EXPECT_NE (found, venvPython.getFullPathName());
    }
}

TEST (PythonManagerSearch, FindsTheInterpreterOnPathWithoutRunningIt)
{
    struct Case
    {
        const char* name;
        juce::StringArray onPath; // the commands in the one folder on PATH
        const char* expected;     // the one found, or empty
    };
    const Case cases[] = {
        { "python3 first", { "python3", "python" }, "python3" },
        { "only python", { "python" }, "python" },
        { "none", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        const auto bin = temp.getChildFile ("bin");
        bin.createDirectory();
        const auto started = temp.getChildFile ("started");

        // Each would leave a trace of being run.
        for (const auto& command : c.onPath)
        {
            const auto program = bin.getChildFile (command);
            // The line ending is given explicitly because JUCE writes "\r\n" by default, and a
            // carriage return after /bin/sh would become part of the interpreter's name.
            program.replaceWithText ("#!/bin/sh\ntouch '" + started.getFullPathName() + "'\n", false, false, "\n");
            makePrivate (program, 0700);
        }

        // PATH belongs to the whole process, so the old value is put back before any check is
        // made.
        const auto savedPath = juce::String (std::getenv ("PATH"));
        // A folder that is not absolute is skipped, as the working folder is no place to take code from.
        ::setenv ("PATH", ("bin:" + bin.getFullPathName()).toRawUTF8(), 1);
        // The folder "app" is never created, so there is no bundled interpreter in it to find
        // before PATH is searched.
        const auto found = PythonManager::findPython (temp.getChildFile ("app"));
        ::setenv ("PATH", savedPath.toRawUTF8(), 1);

        EXPECT_EQ (found, juce::String (c.expected).isEmpty() ? juce::String() : bin.getChildFile (c.expected).getFullPathName());
        EXPECT_FALSE (started.exists());
    }
}

// Losing the log must not cost the process: it still starts, runs and ends, just without its
// output being kept.
TEST (PosixProcessStart, StartsWithoutOutputWhenTheLogCannotBeOpened)
{
    testsupport::TempFolder temp;
    const auto folderAsLog = temp.getChildFile ("python_backend.log");
    ASSERT_TRUE (folderAsLog.createDirectory());

    // Two ways for opening to fail: the parent folder is missing, or a folder already has the
    // log's name.
    const juce::File logs[] = { temp.getChildFile ("missing/python_backend.log"), folderAsLog };

    for (const auto& log : logs)
    {
        SCOPED_TRACE (log.getFullPathName());
        // Starts at -1, so the 0 expected below shows that start has set it.
        int errorNumber = -1;
        auto process = PosixProcess::start ({ "/bin/sh", { "-c", "echo out; echo err >&2" }, temp.getFolder(), log },
                                            errorNumber);
        ASSERT_NE (process, nullptr);
        EXPECT_EQ (errorNumber, 0);
        EXPECT_TRUE (process->waitForExit (5000));
    }

    // The missing parent must not be created along the way.
    EXPECT_FALSE (temp.getChildFile ("missing").exists());
}
