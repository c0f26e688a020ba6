#include "app/AppLookAndFeel.h"
#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "state/AppState.h"
#include "support/ScopedEnvironment.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib names an event type KeyPress, which hides the framework's class.
#undef KeyPress

// A start in a fresh home: from the settings load and the audio engine through the main window
// (in a real 1100 x 700 window) to the first frame painted while the window is connected to the
// backend, which the window's own launcher starts (the stand-in, copied beside a temporary
// "executable" folder as the build lays it out). Each run also stops the backend again. The part of
// a launch before the application's code runs (loading the binary, the framework's start) is not in
// it. Reports mean and p99 of start to first paint and of start to the connected frame, and the
// starts over 500 ms.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=Startup
namespace
{
struct Host final : juce::Component
{
    void paintOverChildren (juce::Graphics&) override
    {
        ++paints;
        if (connectedNow != nullptr && connectedNow())
            ++connectedPaints;
    }

    std::function<bool()> connectedNow;
    int paints = 0, connectedPaints = 0;
};

int freeUdpPort()
{
    juce::DatagramSocket socket;
    socket.bindToPort (0, "127.0.0.1");
    return socket.getBoundPort();
}

int freeTcpPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort();
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void report (benchmark::State& state, const char* name, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort (values.begin(), values.end());
    double mean = 0.0;
    for (auto v : values)
        mean += v;
    state.counters[std::string (name) + "_mean_ms"] = mean / (double) values.size();
    state.counters[std::string (name) + "_median_ms"] = values[values.size() / 2];
    state.counters[std::string (name) + "_p99_ms"] = values[std::min (values.size() - 1, (size_t) ((double) values.size() * 0.99))];
}

void StartupToConnectedWindow (benchmark::State& state)
{
    const juce::File repository = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                      .getParentDirectory()
                                      .getParentDirectory();
    const auto work = juce::File::createTempFile ("").getSiblingFile ("orvane-startup-bench-" + juce::String (juce::Random().nextInt64()));
    const auto install = work.getChildFile ("install");
    install.getChildFile ("harmoback").createDirectory();
    for (const auto& file : repository.getChildFile ("harmoback").findChildFiles (juce::File::findFiles, false, "*.py"))
        file.copyFileTo (install.getChildFile ("harmoback").getChildFile (file.getFileName()));

    const juce::String savedHome (std::getenv ("HOME"));
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    std::vector<double> firstPaints, connectedFrames;
    int over = 0, failed = 0, run = 0;

    for (auto _ : state)
    {
        const auto home = work.getChildFile ("home" + juce::String (run++));
        home.createDirectory();
        BackendLink::Settings link;
        link.receivePort = freeUdpPort();
        link.sendPort = freeUdpPort();
        link.launcher.executableFolder = install;
        link.launcher.port = link.sendPort;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("HARMOBACK_REPLY_PORT", juce::String (link.receivePort).toRawUTF8(), 1);
        ::setenv ("HARMOBACK_HTTP_PORT", juce::String (freeTcpPort()).toRawUTF8(), 1);
        ::setenv ("HARMOBACK_WEB_PORT", juce::String (freeTcpPort()).toRawUTF8(), 1);
        ::setenv ("HARMOBACK_HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("PYTHONDONTWRITEBYTECODE", "1", 1);

        double firstPaint = -1.0, connected = -1.0;
        {
            const auto start = std::chrono::steady_clock::now();
            AppState appState;
            hxv::AudioEngine engine;
            engine.initialise();
            Host host;
            {
                MainComponent window (appState, engine, link);
                host.setOpaque (true);
                host.setBounds (0, 0, 1100, 700);
                window.setBounds (host.getLocalBounds());
                host.addAndMakeVisible (window);
                host.connectedNow = [&window] { return window.isBackendConnected(); };
                host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                host.setVisible (true);

                while (msSince (start) < 20000.0 && host.connectedPaints == 0)
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                    if (firstPaint < 0.0 && host.paints > 0)
                        firstPaint = msSince (start);
                }
                if (host.connectedPaints > 0)
                    connected = msSince (start);

                host.removeChildComponent (&window);
            }
            host.removeFromDesktop();
            engine.shutdown();
        }

        if (connected < 0.0)
        {
            ++failed;
            continue;
        }
        firstPaints.push_back (firstPaint);
        connectedFrames.push_back (connected);
        over += connected > 500.0 ? 1 : 0;
        state.SetIterationTime (connected / 1000.0);
    }

    ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    work.deleteRecursively();

    report (state, "first_paint", firstPaints);
    report (state, "connected", connectedFrames);
    state.counters["over_500ms"] = over;
    state.counters["not_connected"] = failed;
}
BENCHMARK (StartupToConnectedWindow)->Iterations (12)->UseManualTime()->Unit (benchmark::kMillisecond);

// The start a user waits for: from the exec of the built application, in a fresh home, to its window
// connected to the backend it starts itself (the stand-in beside it). "connected" is when the link
// is up: the window makes the requests it makes on connecting, which the backend logs as they come;
// "connected_frame" is when the window shows "Server Connected", read back from the display
// server's copy of the window (what a user sees), and the starts over 500 ms count that. Run once with a
// plain PATH (this one without the folders whose python3 is a script) and once with a version
// manager's shim first on it: a `python3` that sleeps 0.3 s before it runs the real one, as such
// shims do, so that each start of the interpreter costs what it costs on many developer desktops.
// Reports mean, median, p75 and p99 and the starts over 500 ms; the goal is the connected frame
// within 500 ms in three starts of four (p75), with the shim too. Each application
// runs in a private network when one can be had (its backend ports are fixed), else only while
// those ports are free.
// Build Orvane first; run under a display with --benchmark_filter=AppStart.
juce::File builtApplication()
{
    const auto build = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (const auto& app : build.getChildFile ("Orvane_artefacts").findChildFiles (juce::File::findFiles, true, "Orvane"))
        if (app.hasFileExtension ("") && app.getParentDirectory().getChildFile ("harmoback").isDirectory())
            return app;

    return {};
}

bool isProgramFile (const juce::File& file)
{
    juce::FileInputStream in (file.getLinkedTarget());
    char head[4] {};
    return in.openedOk() && in.read (head, 4) == 4 && std::memcmp (head, "\x7f" "ELF", 4) == 0;
}

/** This process's PATH without the folders whose python3 is a script (a version manager's shim),
    so that the plain start is plain on any desktop. */
juce::String plainPath()
{
    juce::StringArray kept;

    for (const auto& folder : juce::StringArray::fromTokens (juce::String (std::getenv ("PATH")), ":", {}))
    {
        const auto python = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile ("python3") : juce::File();

        if (python == juce::File() || ! python.existsAsFile() || isProgramFile (python))
            kept.add (folder);
    }

    return kept.joinIntoString (":");
}

bool canIsolateNetwork()
{
    return std::system ("unshare -rn true 2>/dev/null") == 0;
}

/** Watches the display for the application's window, by the process id the framework sets on it,
    and tells when its status strip shows "Server Connected": the strip's text turns the palette's
    success colour, which nothing else along the window's foot is painted in. */
class ConnectedFramePoll
{
public:
    explicit ConnectedFramePoll (pid_t processId) : pid ((unsigned long) processId)
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
            pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    }

    ~ConnectedFramePoll()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** True once the window's lowest rows, as the display server holds them, show the connected text. */
    bool showsConnected()
    {
        if (display == nullptr)
            return false;

        // The framework makes more windows than the main one (tooltips, the message window): the
        // largest one shown is the main window.
        constexpr int footRows = 48;
        Window window = None;
        XWindowAttributes attributes {};
        for (auto candidate : windowsOfTheProcess (DefaultRootWindow (display)))
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, candidate, &a) != 0 && a.map_state == IsViewable
                && a.width * a.height > attributes.width * attributes.height)
                window = candidate, attributes = a;
        }
        if (window == None || attributes.height < footRows)
            return false;

        auto* image = XGetImage (display, window, 0, attributes.height - footRows, (unsigned int) attributes.width,
                                 (unsigned int) footRows, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;

        const auto wanted = (unsigned long) (Palette::success & 0xffffffu);
        int matching = 0;
        for (int y = 0; y < footRows; ++y)
            for (int x = 0; x < attributes.width; ++x)
                matching += (XGetPixel (image, x, y) & 0xffffffu) == wanted ? 1 : 0;
        XDestroyImage (image);
        return matching >= 12;
    }

private:
    std::vector<Window> windowsOfTheProcess (Window parent)
    {
        std::vector<Window> found;
        Window root = None, grandParent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &grandParent, &children, &count) == 0)
            return found;

        for (unsigned int i = 0; i < count; ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &after, &data)
                    == Success
                && data != nullptr && items == 1 && format == 32 && *(unsigned long*) (void*) data == pid)
                found.push_back (children[i]);
            if (data != nullptr)
                XFree (data);
            for (auto inside : windowsOfTheProcess (children[i])) // inside a window manager's frame
                found.push_back (inside);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    Display* display = nullptr;
    Atom pidAtom = None;
    unsigned long pid;
};

constexpr double goalConnectedMs = 500.0;

void AppStartExecToConnectedWindow (benchmark::State& state)
{
    const bool withShim = state.range (0) != 0;
    const auto app = builtApplication();

    if (app == juce::File())
    {
        state.SkipWithError ("build the Orvane target first");
        return;
    }

    const bool isolated = canIsolateNetwork();

    if (! isolated && (PythonManager::isPortInUse (9000) || PythonManager::isPortInUse (9001)))
    {
        state.SkipWithError ("the backend ports are taken and no private network is available");
        return;
    }

    const auto work = juce::File::createTempFile ("").getSiblingFile ("orvane-app-start-bench-"
                                                                    + juce::String (juce::Random().nextInt64()));
    const auto shims = work.getChildFile ("shims");
    shims.createDirectory();
    const auto plain = plainPath();
    juce::String real;

    for (const auto& folder : juce::StringArray::fromTokens (plain, ":", {}))
        if (const auto python = juce::File (folder).getChildFile ("python3"); real.isEmpty() && python.existsAsFile())
            real = python.getFullPathName();

    const auto shim = shims.getChildFile ("python3");
    shim.replaceWithText ("#!/bin/sh\nsleep 0.3\nexec '" + real + "' \"$@\"\n", false, false, "\n");
    shim.setExecutePermission (true);

    const auto backendLog = app.getSiblingFile ("python_backend.log");
    std::vector<double> connected, connectedFrames;
    int over = 0, failed = 0, run = 0;

    for (auto _ : state)
    {
        const auto home = work.getChildFile ("home" + juce::String (run++));
        home.createDirectory();
        backendLog.deleteFile();

        const testsupport::ScopedEnvironment environment (std::vector<std::pair<std::string, juce::String>> {
            { "HOME", home.getFullPathName() },
            { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName() },
            { "XDG_STATE_HOME", home.getChildFile (".local/state").getFullPathName() },
            { "XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName() },
            { "XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName() },
            { "PYTHONDONTWRITEBYTECODE", "1" },
            { "PATH", withShim ? shims.getFullPathName() + ":" + plain : plain } });

        PosixProcess::Options options;
        options.workingFolder = app.getParentDirectory();
        options.outputLog = work.getChildFile ("app" + juce::String (run) + ".log");

        if (isolated)
        {
            options.executable = "unshare";
            options.arguments = { "-rn", "sh", "-c", "ip link set lo up 2>/dev/null; exec \"$0\"", app.getFullPathName() };
        }
        else
        {
            options.executable = app.getFullPathName();
        }

        int error = 0;
        const auto start = std::chrono::steady_clock::now();
        auto process = PosixProcess::start (options, error);
        std::unique_ptr<ConnectedFramePoll> frames;
        if (process != nullptr)
            frames = std::make_unique<ConnectedFramePoll> (process->getPid());
        double took = -1.0, painted = -1.0;

        while (process != nullptr && process->isRunning() && msSince (start) < 30000.0 && (took < 0.0 || painted < 0.0))
        {
            if (took < 0.0 && backendLog.loadFileAsString().contains ("osc /agent/providers"))
                took = msSince (start);

            if (painted < 0.0 && frames->showsConnected())
                painted = msSince (start);
            else
                juce::Thread::sleep (1);
        }

        if (process != nullptr)
            process->terminateGroup (10000, 2000);

        if (took < 0.0 || painted < 0.0)
        {
            ++failed;
            continue;
        }

        connected.push_back (took);
        connectedFrames.push_back (painted);
        over += painted > 500.0 ? 1 : 0;
        state.SetIterationTime (painted / 1000.0);
    }

    work.deleteRecursively();
    report (state, "connected", connected);
    report (state, "connected_frame", connectedFrames);
    state.counters["over_500ms"] = over;
    state.counters["not_connected"] = failed;

    if (connectedFrames.empty())
    {
        state.SkipWithError ("no start reached a connected window");
        return;
    }

    std::sort (connectedFrames.begin(), connectedFrames.end());
    const auto p75 = connectedFrames[(connectedFrames.size() * 3) / 4];
    state.counters["connected_frame_p75_ms"] = p75;
    state.counters["goal_p75_ms"] = goalConnectedMs;

    // The counters do not show beside a missed goal, so the figures go to the log as well.
    std::cerr << (withShim ? "with the shim" : "plain") << ": connected frame p75 " << juce::String (p75, 1)
              << " ms, median " << juce::String (connectedFrames[connectedFrames.size() / 2], 1) << " ms, "
              << over << " of " << connectedFrames.size() << " over 500 ms, " << failed << " not connected" << std::endl;

    if (p75 > goalConnectedMs || failed > 0)
        state.SkipWithError ("missed the goal: the connected window took over 500 ms in more than one start of four");
}
BENCHMARK (AppStartExecToConnectedWindow)
    ->ArgName ("python3_shim")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (16)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
} // namespace
