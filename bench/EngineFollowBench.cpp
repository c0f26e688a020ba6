#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/common/ProjectEngineFollower.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "BenchProject.h"
#include "FrameTimes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// The road from the project tree to the engine in a 64-track song of 100,000 notes. A frame is
// one step of a fader drag or of a note drag in the piano roll, or a note drawn there, with
// everything it makes the message thread do before the next step (for a note, the one rebuild of
// the engine's MIDI); no frame may take longer than 16 ms.
namespace
{
namespace IDs = Project::IDs;

/** The window's rebuilds as the follower asks for them; the notes coalesce as in the window. */
struct Rig : ProjectEngineFollower::Host
{
    Rig()
    {
        bench::fillProject (project, false);
        engine.prepareToPlay (512, 44100.0);

        while (engine.getSlots().getTrackSlotCount() < bench::trackCount)
            engine.getSlots().addTrackSlot ("Track " + juce::String (engine.getSlots().getTrackSlotCount() + 1));

        settle(); // the song's own notes, rebuilt once before the first frame
    }

    void notesChanged() override { refresh.schedule(); }
    void trackNotesChanged (int track) override { refresh.scheduleTrack (track); }
    void projectTempoChanged() override {}

    /** Runs the message loop until the posted rebuild has run. */
    void settle()
    {
        while (refresh.isPosted())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    EngineMidiRefresh refresh { project, engine };
    ProjectEngineFollower follower { project, engine, *this };
};

template <typename Step>
void timeFrames (benchmark::State& state, Rig& rig, Step&& step)
{
    std::vector<double> frames;
    int frame = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        step (frame++);
        rig.settle();
        frames.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    bench::reportFrameTimes (state, frames, 16.0, "frames_over_16ms");
}
} // namespace

static void BM_EngineFollowFaderDrag (benchmark::State& state)
{
    Rig rig;
    timeFrames (state, rig, [&rig] (int frame)
                { rig.project.getMixer().setTrackVolume (frame % bench::trackCount, 0.2f + 0.01f * (float) (frame % 100)); });
}
BENCHMARK (BM_EngineFollowFaderDrag)->Unit (benchmark::kMillisecond)->Iterations (200);

static void BM_EngineFollowNoteDrag (benchmark::State& state)
{
    Rig rig;
    auto note = rig.project.getTree().getChildWithName (IDs::NOTES).getChild (bench::noteCount / 2);
    const double start = note.getProperty (IDs::s);
    const int key = note.getProperty (IDs::n);

    timeFrames (state, rig, [&] (int frame)
                { rig.project.getNotes().moveNote (note, start + 0.25 * (frame % 8), key + frame % 5); });
}
BENCHMARK (BM_EngineFollowNoteDrag)->Unit (benchmark::kMillisecond)->Iterations (60);

static void BM_EngineFollowNoteAdd (benchmark::State& state)
{
    Rig rig;
    timeFrames (state,
                rig,
                [&rig] (int frame)
                {
                    rig.project.getNotes().addNote (40 + frame % 40,
                                                    0.25 * (frame % 64),
                                                    0.5,
                                                    100,
                                                    frame % bench::trackCount);
                });
}
BENCHMARK (BM_EngineFollowNoteAdd)->Unit (benchmark::kMillisecond)->Iterations (60);

