#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <benchmark/benchmark.h>

// The full piano roll at 1920 x 1080 over a project of 100,000 notes: one repaint, and one step of
// a drag that moves 1,024 selected notes (the edit, the cache rebuild it causes and the repaint).
// Run under a display: xvfb-run -a build/orvane_bench --benchmark_filter=PianoRoll
namespace
{
constexpr int noteCount = 100000, keysUsed = 64, lowestKey = 36;

struct Rig
{
    Rig()
    {
        auto& undo = project.getUndoManager();
        undo.beginNewTransaction ("Bench");
        auto notes = project.getTree().getChildWithName ("NOTES");

        // Columns of 64 keys, a quarter beat apart; key 30 and below stay empty for the lasso.
        for (int i = 0; i < noteCount; ++i)
            project.getNotes().addNote (lowestKey + i % keysUsed, (i / keysUsed) * 0.25, 0.2, 100, 0);

        undo.clearUndoHistory();
        roll.setSize (1920, 1080);
        roll.setProjectState (&project);
        roll.flushPendingRebuild();
    }

    juce::MouseEvent event (juce::Point<float> p, bool down)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, pressAt, now, 1, p != pressAt);
    }

    void press (juce::Point<float> p)
    {
        pressAt = p;
        roll.mouseDown (event (p, true));
    }

    void paint()
    {
        juce::Graphics g (image);
        roll.paint (g);
    }

    float yForKey (int key) const { return roll.keyToY (key) + roll.getRowHeight() * 0.5f; }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    PianoRollComponent roll { engine };
    juce::Image image { juce::Image::RGB, 1920, 1080, true }; // as an opaque window's backing image
    juce::Point<float> pressAt;
};

void PianoRollRepaint100kNotes (benchmark::State& state)
{
    Rig rig;

    for (auto _ : state)
        rig.paint();

    state.counters["notes"] = (double) rig.roll.getNotes().size();
}
BENCHMARK (PianoRollRepaint100kNotes)->Unit (benchmark::kMillisecond);

void PianoRollDragStep1000Notes (benchmark::State& state)
{
    Rig rig;
    auto& roll = rig.roll;

    // Lasso the first sixteen columns: 1,024 notes.
    rig.press ({ roll.timeToX (0.0) + 1.0f, rig.yForKey (30) });
    const juce::Point<float> corner { roll.timeToX (16 * 0.25 * 0.5) - 2.0f, rig.yForKey (lowestKey + keysUsed) };
    roll.mouseDrag (rig.event (corner, true));
    roll.mouseUp (rig.event (corner, false));

    // Half a beat right, then back, always gripping the same selected note.
    const juce::Point<float> grip { roll.timeToX (0.05), rig.yForKey (50) };
    const juce::Point<float> halfBeat { 25.0f, 0.0f };
    bool moved = false;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.project.getUndoManager().clearUndoHistory();
        rig.press (moved ? grip + halfBeat : grip);
        state.ResumeTiming();

        const auto to = moved ? grip : grip + halfBeat;
        roll.mouseDrag (rig.event (to, true));
        roll.flushPendingRebuild();
        rig.paint();

        state.PauseTiming();
        roll.mouseUp (rig.event (to, false));
        moved = !moved;
        state.ResumeTiming();
    }

    state.counters["selected"] = (double) roll.getSelection().size();
}
BENCHMARK (PianoRollDragStep1000Notes)->Unit (benchmark::kMillisecond);
} // namespace
