/*
 * Starts real child processes through the application's own launch paths and compares the
 * descriptors they hold with the ones they were meant to get. A table of launchers each returns a
 * running child, the descriptors expected in it and a way to end it; one loop checks them in turn
 * while the test process holds inheritable bait descriptors. Further tests cover the web-view
 * host, starts that fail with an errno value, and children that must end along with a killed
 * parent. For the last, the test executable runs itself again in a second role, chosen by an
 * environment variable, and passes the children's pids back in a report file.
 */
#include "util/ChildSpawn.h"

#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"
#include "instruments/PluginHostManager.h"
#include "support/ChildProcessProbe.h"
#include "support/FakeOscPeer.h"
#include "support/RealWebViews.h"
#include "support/TestSupport.h"
#include "ui/browser/WebKitProcess.h"
#include "util/FileManagerLauncher.h"
#include "util/Subprocess.h"

#include "instruments/TestPlugins.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A shell script that becomes `sleep <seconds>`, so the child's own descriptors are only the
    ones it was given. */
juce::File writeSleeper (const juce::File& folder, const juce::String& name, int seconds)
{
    const auto script = folder.getChildFile (name);
    // The exec keeps the pid: the shell itself turns into sleep, so the process the launcher
    // started is the one found by the text "sleep 43" and killed later. Without it, sleep would be
    // a grandchild. Callers pass different seconds, which keeps their children apart in that
    // search.
    script.replaceWithText ("#!/bin/sh\nexec sleep " + juce::String (seconds) + "\n", false, false, "\n");
    ::chmod (script.getFullPathName().toRawUTF8(), 0700);
    return script;
}

/** Puts the folder first on PATH while it lives. */
struct ScopedPathPrefix
{
    // The old value is copied into a juce::String before setenv runs, because the pointer from
    // getenv need not stay valid once the environment changes.
    explicit ScopedPathPrefix (const juce::File& folder) : previous (std::getenv ("PATH"))
    {
        ::setenv ("PATH", (folder.getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }

    ~ScopedPathPrefix() { ::setenv ("PATH", previous.toRawUTF8(), 1); }

    juce::String previous;
};

// What a launcher hands to the checking loop. The object that owns the child, where there is one,
// lives on inside the stop function after the launcher has returned.
struct StartedChild
{
    // A launcher fills this in; the loop demands a value above 0 before it looks at any descriptor
    // or sends a signal.
    int pid = -1;
    juce::Array<int> expected;          // exactly these descriptors; empty: only the bait is checked
    // Keyed by descriptor number, with the link text as the value: { 0, "/dev/null" } says that
    // standard input must lead there.
    std::map<int, juce::String> streams; // what some of them must point at
    // Ends the child and holds, through its captures, whatever has to stay alive until then.
    // std::function needs a copyable callable, hence the shared pointers in the launchers below.
    std::function<void()> stop;
};

// Text for failure messages, in ascending order of descriptor because std::map iterates that way,
// such as "0 -> /dev/null, 1 -> /tmp/a.log".
juce::String describe (const std::map<int, juce::String>& targets)
{
    juce::StringArray lines;

    for (const auto& [fd, target] : targets)
        lines.add (juce::String (fd) + " -> " + target);

    return lines.joinIntoString (", ");
}

juce::String targetOf (int fd)
{
    // Reads this process's own table, so the text for a pipe end can be compared with what the
    // child shows for its copy of the same pipe. A descriptor that is not open gives an empty
    // string, since operator[] on the temporary map adds a default entry.
    return testsupport::descriptorTargets ((int) ::getpid())[fd];
}

/** Waits for the three lines of the report, without a message loop of the test's own. */
bool runUntilReported (const juce::File& report)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000u;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // The writer ends the finished report with a newline. A file that does not exist yet loads
        // as an empty string, which keeps the loop waiting until the 60 seconds are over.
        if (report.loadFileAsString().endsWithChar ('\n'))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

struct Kind
{
    // Serves as the trace label and, made legal as a file name, as the name of the folder this
    // kind works in, so it must be unique in the table.
    const char* name;
    // Gets a folder of its own and returns with the child already running.
    std::function<StartedChild (const juce::File& temp)> start;
};
} // namespace

// Each kind of child the application starts is started through the application's own code while
// the test process holds a socket, a file and a pipe that are not close-on-exec: the child holds
// its standard streams and the pipes meant for it, and nothing of the parent's.
TEST (ChildSpawn, EachKindOfChildHoldsOnlyItsStandardStreamsAndPipes)
{
    testsupport::TempFolder temp;
    // The bait must exist before the first child starts, or there would be nothing to inherit. It
    // uses the temp folder, so the folder is declared first and is destroyed after it.
    const testsupport::InheritanceBait bait (temp.getFolder());
    // One socket, one file and the two ends of a pipe make four; a smaller bait would weaken the
    // checks below without any of them failing.
    ASSERT_EQ (bait.size(), 4);
    const int self = (int) ::getpid();

    const Kind kinds[] = {
        { "spawn helper with an input pipe",
          [] (const juce::File&)
          {
              int ends[2];
              // Both ends are close-on-exec, so the child can keep the read end only as the
              // descriptor 0 the spawn helper sets up. The original numbers vanish at exec, which
              // is what makes { 0, 1, 2 } the complete list.
              EXPECT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
              util::SpawnRequest request;
              request.arguments = { "sleep", "41" };
              request.standardInput = ends[0];
              int error = 0;
              const auto pid = util::spawnChild (request, error);
              EXPECT_EQ (error, 0);
              // The target of ends[0] is read here, while the parent still has it open; the stop
              // function closes it later.
              StartedChild child { (int) pid, { 0, 1, 2 }, { { 0, targetOf (ends[0]) } }, {} };
              // No object owns this pid, so the lambda collects the exit status itself after the
              // kill; otherwise a zombie would remain. The array is captured by value, and both
              // pipe ends stay open until the child is gone.
              child.stop = [pid, ends]
              {
                  ::kill (pid, SIGKILL);
                  ::waitpid (pid, nullptr, 0);
                  ::close (ends[0]);
                  ::close (ends[1]);
              };
              return child;
          } },
        { "short-lived run with its output captured",
          [] (const juce::File&)
          {
              auto run = std::make_shared<util::Subprocess>();
              EXPECT_TRUE (run->start ({ { "sleep", "42" }, true }));
              // The captured pointer keeps the Subprocess alive while the loop examines its child.
              return StartedChild { (int) run->getPid(), { 0, 1, 2 }, {}, [run] { run->kill(); } };
          } },
        { "URL opener",
          [self] (const juce::File& folder)
          {
              // Named like the desktop's opener and placed first on PATH, the script is found
              // instead of the real one, and no browser opens.
              writeSleeper (folder, "xdg-open", 43);
              // The prefix lasts until this launcher returns, which is after the child has been
              // looked for.
              const ScopedPathPrefix path (folder);
              util::openUrlInBrowser ("https://example.invalid/");
              // openUrlInBrowser gives no pid here, so the child is searched for among those of
              // this process by its command line, for up to 10 seconds.
              const auto pid = testsupport::waitForChildOf (self, "sleep 43", 10000);
              return StartedChild { pid, { 0, 1, 2 }, {}, [pid] { ::kill (pid, SIGKILL); } };
          } },
        { "framework child process (file dialogs, settings probes)",
          [self] (const juce::File&)
          {
              auto process = std::make_shared<juce::ChildProcess>();
              EXPECT_TRUE (process->start ("sleep 44", 0));
              const auto pid = testsupport::waitForChildOf (self, "sleep 44", 10000);
              // The empty list leaves only the bait to be checked: the standard streams of this
              // child are set up by juce::ChildProcess, not by the application.
              return StartedChild { pid, {}, {}, [process] { process->kill(); process->waitForProcessToFinish (2000); } };
          } },
        { "backend server",
          [self] (const juce::File& folder)
          {
              const auto install = folder.getChildFile ("install");
              install.getChildFile ("harmoback").createDirectory();
              const auto interpreter = writeSleeper (folder, "fake-python", 45);
              PythonManager::Settings settings;
              settings.executableFolder = install;
              settings.port = testsupport::freeUdpPort();
              auto manager = std::make_shared<PythonManager> (settings);
              EXPECT_TRUE (manager->launchServer (interpreter.getFullPathName(), {}, settings.port, false))
                  << manager->getServerLogFile().loadFileAsString();
              const auto pid = testsupport::waitForChildOf (self, "sleep 45", 10000);
              const auto log = manager->getBackendLogFile().getFullPathName();
              // Input comes from /dev/null, and output and errors both go to the backend log. The
              // server log, printed above when the launch fails, is asked for separately.
              return StartedChild { pid, { 0, 1, 2 }, { { 0, "/dev/null" }, { 1, log }, { 2, log } },
                                    [manager] { manager->stop(); } };
          } },
        { "plug-in scan program",
          [self] (const juce::File& folder)
          {
              auto host = std::make_shared<hxv::PluginHostManager>();
              const auto plugins = folder.getChildFile ("plugins");
              EXPECT_TRUE (instrumenttest::copyTestPluginsInto (plugins));
              host->setCrashListFile (folder.getChildFile ("crash.txt"));
              host->setScanHelper (writeSleeper (folder, "fake-scan", 47));
              // The scan occupies its thread while the helper sleeps, so it runs beside the test,
              // which meanwhile looks for the helper. Both captures are by value: the thread
              // outlives this launcher.
              auto scan = std::make_shared<std::thread> ([host, plugins]
                                                         { host->scanForPlugins ({ plugins.getFullPathName() }, {}); });
              const auto pid = testsupport::waitForChildOf (self, "sleep 47", 10000);
              return StartedChild { pid, { 0, 1, 2 }, {}, [host, scan, pid]
                                    {
                                        // The scan is told to stop before its helper is killed, so
                                        // it already knows it is to end when the helper
                                        // disappears.
                                        host->stopScan();
                                        ::kill (pid, SIGKILL);
                                        // A std::thread that is still joinable when destroyed
                                        // terminates the whole program, so the join must come
                                        // before the last shared pointer goes.
                                        scan->join();
                                    } };
          } },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        const auto folder = temp.getChildFile (juce::File::createLegalFileName (kind.name));
        folder.createDirectory();
        auto child = kind.start (folder);
        ASSERT_GT (child.pid, 0);

        // A child read while its loader still maps the C library, or while the C library reads
        // its locale, holds that file for a moment.
        auto targets = testsupport::descriptorTargets (child.pid);
        const auto loading = [] (const std::map<int, juce::String>& held)
        {
            // ".so." matches versioned names such as libc.so.6, and the suffix ".so" matches plain
            // ones.
            for (const auto& entry : held)
                if (entry.second.contains (".so.") || entry.second.endsWith (".so")
                    || entry.second.startsWith ("/usr/lib/locale/"))
                    return true;
            return false;
        };
        // Waits at most 250 times 20 ms, about 5 seconds. If a library is still held after that,
        // the last reading is checked as it stands.
        for (int i = 0; i < 250 && loading (targets); ++i)
        {
            juce::Thread::sleep (20);
            targets = testsupport::descriptorTargets (child.pid);
        }
        EXPECT_EQ (bait.heldBy (child.pid), "");

        if (! child.expected.isEmpty())
        {
            // The map yields its keys in ascending order, so the expected lists must be written in
            // ascending order too for the comparison to hold.
            juce::Array<int> open;

            for (const auto& entry : targets)
                open.add (entry.first);

            EXPECT_EQ (open, child.expected) << describe (targets);
        }

        // A descriptor the child does not hold is compared as an empty string, because at() would
        // throw and hide which one was missing.
        for (const auto& [fd, target] : child.streams)
            EXPECT_EQ (targets.count (fd) > 0 ? targets.at (fd) : juce::String(), target) << fd;

        if (child.stop != nullptr)
            child.stop();
    }
}

// The web-view host gets its two pipes as input and output; its own GTK and WebKit descriptors
// come after them, and none of the application's.
TEST (ChildSpawn, TheWebViewHostHoldsItsPipesAndNothingOfTheApplications)
{
    if (WebKitView::locateProgram().isEmpty() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no web-view host program or no display";

    testsupport::TempFolder temp;
    const testsupport::InheritanceBait bait (temp.getFolder());
    ASSERT_EQ (bait.size(), 4);

    // Declared before the process that receives it, so the view is destroyed after that process.
    WebKitView view ({});
    WebKitProcess process (view, {}, WebKitView::locateProgram());
    ASSERT_TRUE (process.isRunning());

    const auto targets = testsupport::descriptorTargets (process.getProcessId());
    EXPECT_EQ (bait.heldBy (process.getProcessId()), "");
    // Stops the test here if either is missing, since the two at() calls below would then throw.
    ASSERT_TRUE (targets.count (0) > 0 && targets.count (1) > 0) << describe (targets);
    // Linux shows an anonymous pipe as a link of the form "pipe:[12345]", the number being its
    // inode.
    EXPECT_TRUE (targets.at (0).startsWith ("pipe:")) << describe (targets);
    EXPECT_TRUE (targets.at (1).startsWith ("pipe:")) << describe (targets);
}

// A failed exec or change of folder must come back from spawnChild itself, as -1 and an errno
// value, instead of as a started child that exits at once.
TEST (ChildSpawn, AProgramThatCannotRunIsAnErrorOfTheStart)
{
    testsupport::TempFolder temp;
    const auto notExecutable = temp.getChildFile ("plain.txt");
    notExecutable.replaceWithText ("text");

    // An unknown name and a missing path give ENOENT, while a file that exists without execute
    // permission gives EACCES. In the last row the program exists but the working folder does not,
    // so the error is that of the folder.
    const struct
    {
        juce::StringArray arguments;
        juce::File folder;
        int error;
    } cases[] = {
        { { "orvane-no-such-program" }, {}, ENOENT },
        { { temp.getChildFile ("missing").getFullPathName() }, {}, ENOENT },
        { { notExecutable.getFullPathName() }, {}, EACCES },
        { { "true" }, temp.getChildFile ("no-folder"), ENOENT },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments[0]);
        util::SpawnRequest request;
        request.arguments = c.arguments;
        request.workingFolder = c.folder;
        // Starts at 0, which no row expects, so the value compared below must have been written by
        // the call.
        int error = 0;
        EXPECT_EQ (util::spawnChild (request, error), -1);
        EXPECT_EQ (error, c.error);
    }

    util::Subprocess run;
    // The shell writes one line to each output stream and leaves with 3: both lines must arrive in
    // one text in the order written, and the exit code must still be available after the reading.
    ASSERT_TRUE (run.start ({ { "sh", "-c", "echo out; echo err >&2; exit 3" }, true }));
    EXPECT_EQ (run.readAllOutput().trim(), "out\nerr");
    EXPECT_EQ (run.getExitCode(), 3);
}

namespace
{
// When set, it switches the last test into the application's role; its value is the path of the
// report to write.
constexpr const char* reportVariable = "ORVANE_CHILD_SPAWN_REPORT";

/** The part of the test below that plays the application: it starts a web-view host, a plug-in
    scan and a backend through the application's code, writes their pids into the report and
    waits to be killed. */
void playTheApplication (const juce::File& report)
{
    testsupport::TempFolder temp;
    const int self = (int) ::getpid();
    juce::StringArray lines;

    WebKitView view ({});
    WebKitProcess webView (view, {}, WebKitView::locateProgram());
    // The pid is the last word of each line. The reader takes what follows the last space, so the
    // name before it may contain spaces.
    lines.add ("web-view host " + juce::String (webView.getProcessId()));

    hxv::PluginHostManager host;
    const auto plugins = temp.getChildFile ("plugins");
    instrumenttest::copyTestPluginsInto (plugins);
    host.setCrashListFile (temp.getChildFile ("crash.txt"));
    host.setScanHelper (writeSleeper (temp.getFolder(), "fake-scan", 48));
    // The thread holds a reference to host, which is why it is joined before this function returns
    // and host is destroyed.
    std::thread scan ([&host, plugins] { host.scanForPlugins ({ plugins.getFullPathName() }, {}); });
    lines.add ("plug-in scan " + juce::String (testsupport::waitForChildOf (self, "sleep 48", 10000)));

    const auto install = temp.getChildFile ("install");
    install.getChildFile ("harmoback").createDirectory();
    PythonManager::Settings settings;
    settings.executableFolder = install;
    settings.port = testsupport::freeUdpPort();
    PythonManager manager (settings);
    manager.launchServer (writeSleeper (temp.getFolder(), "fake-python", 49).getFullPathName(), {}, settings.port, false);
    lines.add ("backend " + juce::String (testsupport::waitForChildOf (self, "sleep 49", 10000)));

    // Written in one go after the three starts, with the final newline that tells the waiting
    // process the report is complete.
    report.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n");
    // The condition stays false, so this holds the three children and their owners in place until
    // the kill or the end of the 60 seconds.
    testsupport::runUntil ([] { return false; }, 60000); // the test ends this process long before
    host.stopScan();
    scan.join();
}
} // namespace

// A SIGKILL leaves the application no time to stop anything: the children that serve it end with
// it all the same, by the signal each was given at its start.
TEST (ChildSpawn, ChildrenThatServeTheApplicationEndWhenItIsKilled)
{
    // The same test has two roles. In the process started below the variable is set, and this
    // branch must return before that process could start another copy of itself.
    if (const auto* report = std::getenv (reportVariable))
    {
        playTheApplication (juce::File (juce::String (report)));
        return;
    }

    if (! testsupport::RealWebViews::available())
        GTEST_SKIP() << "no web-view host program or no display";

    testsupport::TempFolder temp;
    const auto report = temp.getChildFile ("children.txt");
    const auto log = temp.getChildFile ("application.log");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    ::setenv (reportVariable, report.getFullPathName().toRawUTF8(), 1);
    // The variable is set just for the start, since the new process receives its own copy of the
    // environment. Left in place, it would turn a repeated run of this test into the application's
    // role.
    int error = 0;
    // The filter limits the second process to this one test, and its output goes to the log that
    // is printed if no report arrives.
    auto application = PosixProcess::start ({ self, { "--gtest_filter=ChildSpawn.ChildrenThatServeTheApplicationEndWhenItIsKilled" },
                                              {}, log, SIGKILL }, error);
    ::unsetenv (reportVariable);
    ASSERT_NE (application, nullptr) << "errno " << error;

    ASSERT_TRUE (runUntilReported (report)) << log.loadFileAsString();
    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 3) << report.loadFileAsString();

    ASSERT_EQ (::kill (application->getPid(), SIGKILL), 0);
    application->waitForExit (5000);

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line);
        // "plug-in scan 4711" gives 4711. A line without a number gives 0 and a failed search may
        // leave a negative one, so the check below must pass before the pid reaches kill, where
        // such values address whole groups of processes.
        const auto pid = line.fromLastOccurrenceOf (" ", false, false).getIntValue();
        ASSERT_GT (pid, 0);
        const auto end = juce::Time::getMillisecondCounter() + 30000u;

        // These are children of the killed process, not of this one, so waitpid cannot be used on
        // them and their state is polled, with up to 30 seconds for each.
        while (! testsupport::processEnded (pid) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);

        EXPECT_TRUE (testsupport::processEnded (pid)) << "still running after the application was killed";

        // After a failure the survivor is ended here, so that it does not outlast the test run.
        if (! testsupport::processEnded (pid))
            ::kill (pid, SIGKILL);
    }
}
