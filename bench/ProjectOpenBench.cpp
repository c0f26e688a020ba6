#include "BenchProject.h"
#include "project/Identifiers.h"
#include "state/AppState.h"

#include <benchmark/benchmark.h>

// Opening a saved project of 64 tracks and 10,000 / 100,000 / 400,000 notes as the window's open
// does it: the file read into a fresh tree on a worker, then adopted by the application state on the
// message thread (the panels' rebuild that follows is not counted here). The goal is linear time,
// 10 us a note (100,000 notes under 1 s, 400,000 under 4 s); the message thread's share is reported
// beside it.
namespace
{
constexpr double goalMsPerNote = 0.01;

void ProjectOpenSavedNotes (benchmark::State& state)
{
    const auto notes = (int) state.range (0);
    const auto folder = juce::File::createTempFile ("open-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile ("big.hxv");

    AppState appState { folder.getChildFile ("settings.xml") };
    bench::fillProject (appState.getProjectState(), false, notes);

    if (! appState.saveProject (file))
    {
        state.SkipWithError ("the project did not save");
        folder.deleteRecursively();
        return;
    }

    double readMs = 0.0, adoptMs = 0.0, worstMs = 0.0;
    int opened = 0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto read = AppState::readProject (file);
        const auto readDone = juce::Time::getMillisecondCounterHiRes();
        const bool ok = appState.adoptProject (std::move (read));
        const auto end = juce::Time::getMillisecondCounterHiRes();

        if (! ok)
        {
            state.SkipWithError ("the project did not open");
            break;
        }

        readMs += readDone - start;
        adoptMs += end - readDone;
        worstMs = juce::jmax (worstMs, end - start);
        ++opened;
    }

    if (opened > 0)
    {
        state.counters["notes"] = appState.getProjectState().getTree().getChildWithName (Project::IDs::NOTES).getNumChildren();
        state.counters["read_worker_ms"] = readMs / opened;
        state.counters["adopt_message_ms"] = adoptMs / opened;
        state.counters["worst_open_ms"] = worstMs;
        state.counters["goal_ms"] = notes * goalMsPerNote;

        if (worstMs > notes * goalMsPerNote)
            state.SkipWithError ("missed the goal: slower than 10 us a note");
    }

    folder.deleteRecursively();
}
BENCHMARK (ProjectOpenSavedNotes)->Arg (10000)->Arg (100000)->Arg (400000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
