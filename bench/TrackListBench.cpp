#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/arrangement/TrackListComponent.h"

#include <benchmark/benchmark.h>

// Reopening a project of 64 tracks and 100,000 notes: the track list rebuilds every header from
// the project and lays the rows out. The goal is under 200 ms.
// Run under a display: xvfb-run -a build/orvane_bench --benchmark_filter=TrackList
namespace
{
namespace IDs = Project::IDs;

constexpr int trackCount = 64, noteCount = 100000;

void TrackListRebuild64Tracks (benchmark::State& state)
{
    Project::ProjectState project;
    while (project.getMixerNode().getNumChildren() < trackCount)
    {
        if (project.getMixerNode().getNumChildren() % 8 == 7)
            project.getTracks().addAudioTrack ({}, true);
        else
            project.getTracks().addMidiTrack ({}, "default_sine", false);
    }
    for (int i = 0; i < noteCount; ++i)
        project.getNotes().addNote (36 + i % 48, (i / 64) * 0.25, 0.2, 100, i % trackCount);
    project.getUndoManager().clearUndoHistory();

    UI::TrackListComponent list;
    list.setBounds (0, 0, 240, 1080);

    for (auto _ : state)
    {
        // A reopened project comes as a new tree; a list bound to the old one starts over.
        list.setProjectState (nullptr);
        list.setNumTracks (4);
        list.setProjectState (&project);
    }

    state.counters["tracks"] = list.getNumTracks();
}
BENCHMARK (TrackListRebuild64Tracks)->Unit (benchmark::kMillisecond);
} // namespace
