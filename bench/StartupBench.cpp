#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "state/AppState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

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
} // namespace
