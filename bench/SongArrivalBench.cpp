#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "project/MidiImport.h"
#include "project/ProjectState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <benchmark/benchmark.h>

#include <iostream>

// A song arriving in the window: a 16-track MIDI file of 100,000 or 1,000,000 notes read on a worker,
// then taken on the message thread as the window takes a generated or opened song (the engine's
// load, the project's import, the engine's sequences, the piano roll's and the arrangement's reload)
// up to their first whole frame. A 1 ms heartbeat on the message thread records its longest gap from
// the result's arrival to that frame; the goal is no gap over 50 ms.
namespace
{
constexpr double goalStallMs = 50.0;

juce::File writeSong (const juce::File& file, int notes)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    constexpr int tracks = 16;

    for (int t = 0; t < tracks; ++t)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, "Track " + juce::String (t + 1)), 0.0);
        sequence.addEvent (juce::MidiMessage::programChange (t % 16 + 1, t * 7), 0.0);

        for (int i = 0; i < notes / tracks; ++i)
        {
            const double tick = 60.0 * i;
            sequence.addEvent (juce::MidiMessage::noteOn (t % 16 + 1, 36 + (i * 5) % 48, (juce::uint8) (60 + i % 60)), tick);
            sequence.addEvent (juce::MidiMessage::noteOff (t % 16 + 1, 36 + (i * 5) % 48), tick + 50.0);
        }

        midi.addTrack (sequence);
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** The longest time the message thread went without running its 1 ms timer. */
struct Heartbeat : juce::Timer
{
    void timerCallback() override
    {
        const auto now = nowMs();
        longestGap = juce::jmax (longestGap, now - last);
        last = now;
    }

    void restart()
    {
        last = nowMs();
        longestGap = 0.0;
        startTimer (1);
    }

    double last = 0.0, longestGap = 0.0;
};

void SongArrivalLongestMessageStall (benchmark::State& state)
{
    const auto notes = (int) state.range (0);
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto file = writeSong (juce::File::createTempFile ("arrival.mid"), notes);

    double worstStall = 0.0, arrivalMs = 0.0, workerMs = 0.0;
    double steps[6] {};
    int runs = 0;

    for (auto _ : state)
    {
        Project::ProjectState project;
        hxv::AudioEngine engine;
        PianoRollComponent roll { engine };
        UI::ArrangementView arrangement { engine };
        roll.setSize (1920, 540);
        arrangement.setSize (1920, 540);
        roll.setProjectState (&project);
        arrangement.setProjectState (&project);
        juce::Image frame { juce::Image::RGB, 1920, 540, true };

        const auto readStart = nowMs();
        auto import = Project::readMidiImport (file);
        workerMs += nowMs() - readStart;

        Heartbeat heartbeat;
        bool painted = false;
        double arrivedAt = 0.0, paintedAt = 0.0;
        heartbeat.restart();

        // As the window takes a song: one message callback, then whatever it posted, then a frame.
        juce::MessageManager::callAsync ([&]
        {
            arrivedAt = nowMs();
            engine.loadMidiFile (import.midi);
            const auto engineLoaded = nowMs();
            project.applyMidiImport (std::move (import));
            const auto imported = nowMs();
            engine.setMidiFile (project.buildMidiSequences());
            const auto sequenced = nowMs();
            arrangement.setProjectState (&project);
            const auto arranged = nowMs();
            roll.setProjectState (&project);
            steps[0] += engineLoaded - arrivedAt;
            steps[1] += imported - engineLoaded;
            steps[2] += sequenced - imported;
            steps[3] += arranged - sequenced;
            steps[4] += nowMs() - arranged;

            juce::MessageManager::callAsync ([&]
            {
                const auto paintStart = nowMs();
                roll.flushPendingRebuild();
                juce::Graphics g (frame);
                roll.paintEntireComponent (g, true);
                arrangement.paintEntireComponent (g, true);
                paintedAt = nowMs();
                steps[5] += paintedAt - paintStart;
                painted = true;
            });
        });

        const auto deadline = nowMs() + 120000.0;

        while (! painted && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5); // the heartbeat after the frame
        heartbeat.stopTimer();

        if (! painted)
        {
            state.SkipWithError ("the song never reached a frame");
            break;
        }

        state.SetIterationTime ((paintedAt - arrivedAt) / 1000.0);
        worstStall = juce::jmax (worstStall, heartbeat.longestGap);
        arrivalMs += paintedAt - arrivedAt;
        ++runs;
    }

    file.deleteFile();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (runs == 0)
        return;

    state.counters["notes"] = notes;
    state.counters["worker_read_ms"] = workerMs / runs;
    state.counters["arrival_to_frame_ms"] = arrivalMs / runs;
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["goal_ms"] = goalStallMs;

    // The counters do not show beside a missed goal, so the figures go to the log as well.
    const char* stepNames[] = { "engine_load", "project_import", "engine_sequences", "arrangement_reload",
                                "piano_roll_reload", "first_frame" };
    juce::String line;
    line << "notes " << notes << ": longest stall " << juce::String (worstStall, 1) << " ms, arrival to frame "
         << juce::String (arrivalMs / runs, 1) << " ms, worker read " << juce::String (workerMs / runs, 1) << " ms;";

    for (int i = 0; i < 6; ++i)
    {
        state.counters[stepNames[i]] = steps[i] / runs;
        line << " " << stepNames[i] << " " << juce::String (steps[i] / runs, 1);
    }

    std::cerr << line << std::endl;

    if (worstStall > goalStallMs)
        state.SkipWithError ("missed the goal: the message thread stood still over 50 ms");
}
BENCHMARK (SongArrivalLongestMessageStall)->Arg (100000)->Arg (1000000)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
