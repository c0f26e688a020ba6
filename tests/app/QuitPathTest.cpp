#include "app/AppWindowRemote.h"
#include "app/HarmovexApplication.h"

#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"
#include "support/ChildProcessProbe.h"
#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "support/XWindowProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

using testsupport::procText;
using testsupport::processEnded;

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

/** The backend the application started: its child running the server module. */
int backendChildOf (int parentPid) { return testsupport::childOf (parentPid, "harmoback.server"); }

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

/** Starts the application with a display to drive, in a private network when one can be had, else
    only when the backend's ports are free. */
class QuitPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

        if (!remote.isAvailable())
            GTEST_SKIP() << "no X display to drive";

        isolated = canIsolateNetwork();

        if (!isolated && (PythonManager::isPortInUse (9000) || PythonManager::isPortInUse (9001)))
            GTEST_SKIP() << "the backend ports are taken and no private network is available";
    }

    /** Runs the application logging to `log`; in a private network through a shell that brings its
        loopback up and runs `shellTail` with the application as $0. */
    PosixProcess::Options launchOptions (const juce::File& log, const juce::String& shellTail) const
    {
        PosixProcess::Options options;
        options.workingFolder = app.getParentDirectory();
        options.outputLog = log;

        if (isolated)
        {
            options.executable = "unshare";
            options.arguments = { "-rn", "sh", "-c", "ip link set lo up 2>/dev/null; " + shellTail,
                                  app.getFullPathName() };
        }
        else
        {
            options.executable = app.getFullPathName();
        }

        return options;
    }

    /** The same with the variables `assignments` names ("HOME=/tmp/x DISPLAY=:9", no spaces in
        the values) set for the application. */
    PosixProcess::Options launchOptionsWith (const juce::File& log, const juce::String& assignments) const
    {
        if (isolated)
            return launchOptions (log, assignments + " exec \"$0\"");

        auto options = launchOptions (log, {});
        options.executable = "env";
        options.arguments = juce::StringArray::fromTokens (assignments, " ", {});
        options.arguments.add (app.getFullPathName());
        return options;
    }

    const juce::File app = appExecutable();
    testsupport::AppWindowRemote remote;
    bool isolated = false;
};

struct QuitWay
{
    const char* name;
    std::function<bool (testsupport::AppWindowRemote&, int pid)> send;
};
} // namespace

// Each way of quitting goes down the one quit road: nothing unsaved, so no prompt; the backend the
// application started goes with it, and the process ends without the shutdown watchdog.
TEST_F (QuitPathTest, CloseCtrlQAndSigtermEachEndTheApplicationAndItsBackend)
{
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
        const auto options = launchOptions (log, "exec \"$0\"");

        // Each start writes the backend's log afresh; the last run's must not answer for this one.
        const auto backendLogFile = app.getSiblingFile ("python_backend.log");
        backendLogFile.deleteFile();
        const auto thisRunsBackendLog = [&] { return backendLogFile.loadFileAsString(); };

        int error = 0;
        auto process = PosixProcess::start (options, error);
        ASSERT_NE (process, nullptr) << "errno " << error;
        const int pid = (int) process->getPid();

        // Bounds, not clocks: on a loaded machine the interpreter alone can take many seconds to start.
        int backend = -1;
        const bool windowUp = remote.waitForWindow (pid, "Orvane", 60000);
        const bool up = windowUp && waitFor ([&] { return (backend = backendChildOf (pid)) > 0; }, 60000);

        if (up)
        {
            // The link is up once the application asks for what it shows after connecting, so that
            // quitting tells the backend to shut down.
            ASSERT_TRUE (waitFor ([&] { return thisRunsBackendLog().contains ("osc /agent/registry/get"); }, 30000))
                << thisRunsBackendLog();
            ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 30000));

            ASSERT_TRUE (way.send (remote, pid));
            const bool exited = process->waitForExit (20000);

            // A clock would fail on a loaded machine; the watchdog says when it had to end the process.
            EXPECT_TRUE (exited) << log.loadFileAsString();
            EXPECT_FALSE (log.loadFileAsString().contains ("shutdown took too long")) << log.loadFileAsString();
            EXPECT_TRUE (waitFor ([&] { return processEnded (backend); }, 10000));

            // The backend heard the request before its process was stopped.
            const auto backendLog = thisRunsBackendLog();
            EXPECT_TRUE (backendLog.contains ("osc /shutdown")) << backendLog;
        }
        else
        {
            ADD_FAILURE() << (windowUp ? "no backend was started\n" : "no window appeared\n")
                          << (isolated ? "" : "(in the machine's own network)\n")
                          << (process->isRunning() ? juce::String ("the application runs on")
                                                   : process->describeExit())
                          << "\n"
                          << log.loadFileAsString() << "\nThe launcher's log:\n"
                          << app.getSiblingFile ("python_server.log").loadFileAsString();
        }

        // The backend runs in a session of its own, so it is found before the application goes.
        if (backend <= 0)
            backend = backendChildOf (pid);

        process->terminateGroup (500, 500);

        if (backend > 0 && !processEnded (backend))
            ::kill (backend, SIGKILL);
    }
}

namespace
{
/** A dialog a click in the main window opens (where the window's fixed rows put its button at the
    default size; a second click chooses from the menu the first opened), and the way the user then
    quits. */
struct DialogAtQuit
{
    const char* dialog;
    juce::Point<int> button;
    std::optional<juce::Point<int>> menuItem;
    const char* title;
    QuitWay way;
};

bool closeRequest (testsupport::AppWindowRemote& r, int) { return r.sendCloseRequest(); }
bool terminate (testsupport::AppWindowRemote&, int pid) { return ::kill (pid, SIGTERM) == 0; }
} // namespace

// A dialog open at the quit is answered as dismissed while the window, the engine and the project
// are there; the framework deleted it at exit, after all of them: the transport's Open dialog freed
// its memory twice ("free(): invalid pointer", the process aborted).
TEST_F (QuitPathTest, ADialogOpenAtTheQuitClosesFirstAndTheApplicationEndsCleanly)
{
    const DialogAtQuit cases[] = {
        { "Open",
          { 409, 14 },
          {},
          "Open Project, MIDI, Stem, or Audio File...",
          { "window close", closeRequest } },
        { "Open", { 409, 14 }, {}, "Open Project, MIDI, Stem, or Audio File...", { "SIGTERM", terminate } },
        { "Audio Settings", { 459, 14 }, {}, "Audio I/O Settings", { "window close", closeRequest } },
        { "Agent Settings", { 327, 174 }, {}, "Orvane Producer Agent Settings", { "SIGTERM", terminate } },
        { "Analyze URL",
          { 303, 490 },
          juce::Point<int> (303, 540),
          "Analyze URL",
          { "window close", closeRequest } },
    };

    testsupport::TempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dialog) + ", " + c.way.name);
        const auto log = temp.getChildFile (
            juce::File::createLegalFileName (juce::String (c.dialog) + " " + c.way.name) + ".log");

        // Each start writes the backend's log afresh; the last run's must not answer for this one.
        const auto backendLog = app.getSiblingFile ("python_backend.log");
        backendLog.deleteFile();

        int error = 0;
        auto process = PosixProcess::start (launchOptions (log, "exec \"$0\""), error);
        ASSERT_NE (process, nullptr) << "errno " << error;
        const int pid = (int) process->getPid();
        int backend = -1;

        if (remote.waitForWindow (pid, "Orvane", 60000)
            && waitFor ([&] { return (backend = backendChildOf (pid)) > 0; }, 60000))
        {
            // The window is ready for a hand once it shows what it asks for after connecting.
            ASSERT_TRUE (
                waitFor ([&] { return backendLog.loadFileAsString().contains ("osc /agent/registry/get"); },
                         30000))
                << backendLog.loadFileAsString();
            bool shown = false;

            // A click the window was not ready for yet is clicked again, as a user would.
            for (int tries = 0; tries < 3 && ! shown; ++tries)
            {
                ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 30000));
                ASSERT_TRUE (remote.clickInWindow (c.button.x, c.button.y));

                if (c.menuItem)
                {
                    // The menu's items show below the button, where the hand clicks once the menu is there.
                    ASSERT_TRUE (remote.waitForWindow (pid, "menu", 20000));
                    ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 30000));
                    ASSERT_TRUE (remote.clickInWindow (c.menuItem->x, c.menuItem->y));
                }

                shown = remote.waitForWindow (pid, c.title, 20000);
            }

            ASSERT_TRUE (shown) << "no dialog\n" << log.loadFileAsString();
            ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 30000));
            ASSERT_TRUE (c.way.send (remote, pid));

            EXPECT_TRUE (process->waitForExit (20000)) << log.loadFileAsString();
            EXPECT_EQ (process->describeExit(), "exit status 0") << log.loadFileAsString();
            EXPECT_FALSE (log.loadFileAsString().contains ("shutdown took too long"))
                << log.loadFileAsString();
            EXPECT_TRUE (waitFor ([&] { return processEnded (backend); }, 10000));
        }
        else
        {
            ADD_FAILURE() << "no window or no backend\n" << log.loadFileAsString();
        }

        if (backend <= 0)
            backend = backendChildOf (pid);

        process->terminateGroup (500, 500);

        if (backend > 0 && ! processEnded (backend))
            ::kill (backend, SIGKILL);
    }
}

namespace
{
/** The socket inodes the process holds. */
juce::StringArray socketInodesOf (int pid)
{
    juce::StringArray inodes;

    for (const auto& [fd, target] : testsupport::descriptorTargets (pid))
        if (target.startsWith ("socket:["))
            inodes.add (target.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));

    return inodes;
}

/** "udp 9000"-style names of the ports in the network namespace of `holder` whose sockets have
    one of the inodes; with no inodes, every bound UDP port and listening TCP port there. */
juce::StringArray portsIn (int holder, const juce::StringArray& inodes, const juce::StringArray& onlyPorts = {})
{
    juce::StringArray ports;

    for (const auto* table : { "net/udp", "net/tcp", "net/udp6", "net/tcp6" })
    {
        juce::StringArray lines;
        lines.addLines (procText (holder, table));
        lines.remove (0); // the heading

        for (const auto& line : lines)
        {
            auto fields = juce::StringArray::fromTokens (line, " ", {});
            fields.removeEmptyStrings();

            if (fields.size() < 10)
                continue;

            const auto port = juce::String (fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32());
            const bool tcp = juce::String (table).contains ("tcp");
            const auto name = juce::String (tcp ? "tcp " : "udp ") + port;
            const bool held = inodes.isEmpty() ? (! tcp || fields[3] == "0A") : inodes.contains (fields[9]);

            if (held && (onlyPorts.isEmpty() || onlyPorts.contains (name)))
                ports.addIfNotAlreadyThere (name);
        }
    }

    return ports;
}
} // namespace

// SIGKILL gives the application no chance to stop its backend; the backend ends with it all the
// same, and the ports it held are free for the next start.
TEST_F (QuitPathTest, AKilledApplicationTakesItsBackendAndItsPortsWithIt)
{
    testsupport::TempFolder temp;
    const auto log = temp.getChildFile ("killed.log");
    // In a private network the shell stays after the application, so the namespace whose ports are
    // checked outlives it.
    const auto options = launchOptions (log, "\"$0\" & wait; sleep 60");

    int error = 0;
    auto process = PosixProcess::start (options, error);
    ASSERT_NE (process, nullptr) << "errno " << error;
    const int launched = (int) process->getPid();
    const int pid = isolated ? testsupport::waitForChildOf (launched, app.getFullPathName(), 60000) : launched;
    const int network = isolated ? launched : (int) ::getpid();
    ASSERT_GT (pid, 0) << log.loadFileAsString();

    int backend = -1;
    const bool up = remote.waitForWindow (pid, "Orvane", 60000)
                    && waitFor ([&] { return (backend = backendChildOf (pid)) > 0; }, 60000);
    juce::StringArray backendPorts;
    const bool listening = up && waitFor ([&]
    {
        backendPorts = portsIn (network, socketInodesOf (backend));
        return backendPorts.contains ("udp 9000") && backendPorts.size() >= 2;
    }, 20000);

    if (listening)
    {
        ASSERT_EQ (::kill (pid, SIGKILL), 0);
        EXPECT_TRUE (waitFor ([&] { return processEnded (backend); }, 2000)) << "the backend outlived the application";
        EXPECT_TRUE (waitFor ([&] { return portsIn (network, {}, backendPorts).isEmpty(); }, 2000))
            << portsIn (network, {}, backendPorts).joinIntoString (", ") << " still taken";
        EXPECT_TRUE (waitFor ([&] { return ! portsIn (network, {}).contains ("udp 9001"); }, 2000));
    }
    else
    {
        ADD_FAILURE() << (up ? "the backend did not listen: " + backendPorts.joinIntoString (", ") + " of sockets "
                                   + socketInodesOf (backend).joinIntoString (", ") + " among "
                                   + portsIn (network, {}).joinIntoString (", ") + "\n"
                             : "no window or no backend\n")
                      << log.loadFileAsString();
    }

    if (backend > 0 && !processEnded (backend))
        ::kill (backend, SIGKILL);

    ::kill (pid, SIGKILL);
    process->terminateGroup (500, 500);
}

// Started where there is no display, the application says so and ends: before this it ran on with
// no window, its backend and the channel a later start looks for held by a process no one could see.
TEST_F (QuitPathTest, WithoutADisplayTheApplicationSaysSoAndEndsStartingNoBackend)
{
    testsupport::TempFolder temp;
    const auto log = temp.getChildFile ("no-display.log");
    const juce::String noDisplay ("DISPLAY=:987");

    int error = 0;
    auto process = PosixProcess::start (launchOptionsWith (log, noDisplay), error);
    ASSERT_NE (process, nullptr) << "errno " << error;
    const int pid = (int) process->getPid();

    const bool exited = process->waitForExit (60000);
    const int backend = exited ? -1 : backendChildOf (pid);

    EXPECT_TRUE (exited) << "still running without a display\n" << log.loadFileAsString();
    EXPECT_EQ (process->describeExit(), "exit status 1");
    EXPECT_TRUE (log.loadFileAsString().contains ("Orvane cannot open the display \":987\"")) << log.loadFileAsString();

    if (backend > 0 && ! processEnded (backend))
        ::kill (backend, SIGKILL);

    process->terminateGroup (500, 500);
}

// The main window was made on the desktop and then given its title bar, which mapped it at the
// framework's passing size (and placed it a second time under a window manager) before it took
// its own. It first shows once, at its own size and place, and opens again where it was left.
TEST_F (QuitPathTest, TheMainWindowFirstShowsAtItsOwnSizeAndPlaceAndOpensAgainWhereItWas)
{
    using Window = HarmovexApplication::MainWindow;
    testsupport::TempFolder temp;
    // A home of its own: no bounds saved by another run, and this run's are read back.
    const auto home = temp.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto environment = "HOME=" + home.getFullPathName() + " XDG_CONFIG_HOME="
                             + home.getChildFile (".config").getFullPathName();
    std::optional<juce::Rectangle<int>> settled[2];

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "first start" : "second start");
        testsupport::FirstShowings showings;
        ASSERT_TRUE (showings.isAvailable());

        const auto log = temp.getChildFile ("start " + juce::String (start) + ".log");
        int error = 0;
        auto process = PosixProcess::start (launchOptionsWith (log, environment), error);
        ASSERT_NE (process, nullptr) << "errno " << error;
        const int pid = (int) process->getPid();

        [&]
        {
            ASSERT_TRUE (remote.waitForWindow (pid, "Orvane", 60000)) << log.loadFileAsString();
            const auto window = remote.getWindow();
            std::optional<juce::Rectangle<int>> first;
            ASSERT_TRUE (waitFor ([&] { return (first = showings.of (window)).has_value(); }, 30000));

            if (start == 0)
            {
                // Nothing saved: the default size, centred on the screen's work area.
                const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
                EXPECT_EQ (first->toString(),
                           juce::Rectangle<int> (Window::defaultWidth, Window::defaultHeight)
                               .withCentre (screen.getCentre())
                               .toString());
            }

            // It stays as it first showed, and a manager puts its frame's corner there (the framework
            // rewrites the place hint; a loaded manager that read it late put the window in a corner or
            // centred it by its own rule). It may still be placing it, so the place is waited for. The
            // next start opens it exactly where the first ended.
            testsupport::XWindowProbe probe;
            juce::Point<int> corner;
            ASSERT_TRUE (waitFor (
                [&]
                {
                    settled[start] = remote.windowBounds();
                    corner = probe.outerBounds (remote.getWindow()).getPosition();
                    return settled[start].has_value() && settled[start]->getWidth() == first->getWidth()
                           && settled[start]->getHeight() == first->getHeight()
                           && corner == first->getPosition() && (start == 0 || *settled[1] == *settled[0]);
                },
                30000))
                << first->toString() << " then " << (settled[start] ? settled[start]->toString() : "gone")
                << " in a frame at " << corner.toString()
                << (start == 1 ? " where the first start ended at " + settled[0]->toString() : juce::String());

            ASSERT_EQ (::kill (pid, SIGTERM), 0);
            EXPECT_TRUE (process->waitForExit (20000)) << log.loadFileAsString();
        }();

        const int backend = backendChildOf (pid);
        process->terminateGroup (500, 500);

        if (backend > 0 && ! processEnded (backend))
            ::kill (backend, SIGKILL);
    }
}
