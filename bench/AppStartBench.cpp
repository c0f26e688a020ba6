#include "backend/PosixProcess.h"
#include "backend/PythonManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The start a user waits for: from the exec of the built application, in a fresh home, to its window
// connected to the backend it starts itself (the stand-in beside it). The link is up once the
// window makes the requests it makes on connecting, which the backend logs as they come; the frame
// that shows "Server Connected" is painted in that same turn of the message loop. Run once with a
// plain PATH (this one without the folders whose python3 is a script) and once with a version
// manager's shim first on it: a `python3` that takes a quarter of a second before it runs the real
// one, as such shims do, so that each start of the interpreter costs what it costs on many
// developer desktops. Reports mean, median and p99 and the
// starts over 500 ms. Each application runs in a private network when one can be had (its backend
// ports are fixed), else only while those ports are free.
// Build Orvane first; run under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=AppStart
namespace
{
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
    juce::MemoryBlock head;
    return file.getLinkedTarget().existsAsFile() && file.getLinkedTarget().loadFileAsData (head) && head.getSize() >= 4
           && std::memcmp (head.getData(), "\x7f" "ELF", 4) == 0;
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

/** Sets variables of this process for the child to inherit, and puts them back. */
struct Environment
{
    void set (const char* name, const juce::String& value)
    {
        const char* old = std::getenv (name);
        saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~Environment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second.has_value())
                ::setenv (it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv (it->first.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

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
    shim.replaceWithText ("#!/bin/sh\nsleep 0.25\nexec '" + real + "' \"$@\"\n", false, false, "\n");
    shim.setExecutePermission (true);

    const auto backendLog = app.getSiblingFile ("python_backend.log");
    std::vector<double> connected;
    int over = 0, failed = 0, run = 0;

    for (auto _ : state)
    {
        const auto home = work.getChildFile ("home" + juce::String (run++));
        home.createDirectory();
        backendLog.deleteFile();

        Environment environment;
        environment.set ("HOME", home.getFullPathName());
        environment.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
        environment.set ("XDG_STATE_HOME", home.getChildFile (".local/state").getFullPathName());
        environment.set ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());
        environment.set ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName());
        environment.set ("PYTHONDONTWRITEBYTECODE", "1");

        environment.set ("PATH", withShim ? shims.getFullPathName() + ":" + plain : plain);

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
        double took = -1.0;

        while (process != nullptr && process->isRunning() && msSince (start) < 30000.0)
        {
            if (backendLog.loadFileAsString().contains ("osc /agent/providers"))
            {
                took = msSince (start);
                break;
            }

            juce::Thread::sleep (2);
        }

        if (process != nullptr)
            process->terminateGroup (10000, 2000);

        if (took < 0.0)
        {
            ++failed;
            continue;
        }

        connected.push_back (took);
        over += took > 500.0 ? 1 : 0;
        state.SetIterationTime (took / 1000.0);
    }

    work.deleteRecursively();
    report (state, "connected", connected);
    state.counters["over_500ms"] = over;
    state.counters["not_connected"] = failed;
}
BENCHMARK (AppStartExecToConnectedWindow)
    ->ArgName ("python3_shim")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (10)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
} // namespace
