#include "app/AppLookAndFeel.h"
#include "app/HarmovexApplication.h"
#include "backend/PosixProcess.h"
#include "PumpUntil.h"
#include "StandInService.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponent.h"
#include "main/generation/GenerationArea.h"
#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "project/EngineSequenceBuilder.h"
#include "project/Identifiers.h"
#include "project/MidiImport.h"
#include "project/ProjectState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>

// A song arriving in the window: a 16-track MIDI file of 100,000 or 1,000,000 notes (or all of
// 1,000,000 on one track) read on a worker, then taken on the message thread as the window takes a
// generated or opened song (the engine's load, the project's import, the engine's sequences, the
// piano roll's and the arrangement's reload, and what they posted: a big song is read a slice per
// message) up to their first whole frame and the engine holding the project's sequences. A 1 ms
// heartbeat on the message thread records its longest gap from the result's arrival to that frame,
// and from the frame to the engine taking the sequences laid out on a worker; the goal is no gap
// over 50 ms.
namespace
{
constexpr double goalStallMs = 50.0;

juce::File writeSong (const juce::File& file, int notes, int tracks = 16)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);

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

struct Frame
{
    bool painted = false;
    double startedAt = 0.0, paintedAt = 0.0, paintMs = 0.0; // startedAt: the step's message
};

/** The piano roll and the arrangement at the window's size on a project, and a frame to paint
    them into. */
struct Views
{
    explicit Views (Project::ProjectState& project)
    {
        roll.setSize (1920, 540);
        arrangement.setSize (1920, 540);
        roll.setProjectState (&project);
        arrangement.setProjectState (&project);
    }

    void paint()
    {
        juce::Graphics g (frame);
        roll.paintEntireComponent (g, true);
        arrangement.paintEntireComponent (g, true);
    }

    /** The next whole frame, posted: it waits while the roll reads a big song a slice per message,
        as its own repaint does, and while the arrangement builds its lanes' lists (a lane waiting
        for them is bare). */
    void paintOnceRead (Frame& done)
    {
        juce::MessageManager::callAsync ([this, &done]
        {
            if (roll.isReadingNotes() || arrangement.isPreparingSong())
            {
                paintOnceRead (done);
                return;
            }

            const auto paintStart = nowMs();
            roll.flushPendingRebuild();
            paint();
            done.paintedAt = nowMs();
            done.paintMs = done.paintedAt - paintStart;
            done.painted = true;
        });
    }

    /** Restarts the heartbeat, then runs the step as one message and paints the next whole frame
        after what it posted. */
    void stepThenPaint (Heartbeat& heartbeat, Frame& done, std::function<void()> step)
    {
        heartbeat.restart();
        juce::MessageManager::callAsync ([this, &done, step = std::move (step)]
        {
            done.startedAt = nowMs();
            step();
            paintOnceRead (done);
        });
    }

    hxv::AudioEngine engine;
    PianoRollComponent roll { engine };
    UI::ArrangementView arrangement { engine };
    juce::Image frame { juce::Image::RGB, 1920, 540, true };
};

void timeSongArrival (benchmark::State& state, int tracks)
{
    const auto notes = (int) state.range (0);
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto file = writeSong (juce::File::createTempFile ("arrival.mid"), notes, tracks);

    double worstStall = 0.0, worstToFrame = 0.0, worstAfterFrame = 0.0, arrivalMs = 0.0, workerMs = 0.0;
    double steps[6] {};
    int runs = 0;
    juce::Image lastFrame;

    // The window has painted its views before a song arrives: the fonts and glyphs they first
    // draw with are not the song's to wait for.
    {
        Project::ProjectState empty;
        Views { empty }.paint();
    }

    for (auto _ : state)
    {
        Project::ProjectState project;
        Views views { project };
        auto& engine = views.engine;
        auto& roll = views.roll;
        auto& arrangement = views.arrangement;
        Project::EngineSequenceBuilder sequences { engine };

        const auto readStart = nowMs();
        auto import = Project::readMidiImport (file); // as the window's worker reads it
        import.fileSequence = hxv::PlaySequence::fromMidiFile (import.midi);
        workerMs += nowMs() - readStart;

        Heartbeat heartbeat;
        Frame frame;

        // As the window takes a song: one message callback, then whatever it posted, then a frame.
        views.stepThenPaint (heartbeat, frame, [&]
        {
            const auto arrivedAt = frame.startedAt;
            engine.getPlayback().loadMidiFile (std::move (import.fileSequence));
            const auto engineLoaded = nowMs();
            project.applyMidiImport (std::move (import));
            const auto imported = nowMs();
            sequences.play (project);
            const auto sequenced = nowMs();
            arrangement.setProjectState (&project);
            const auto arranged = nowMs();
            roll.setProjectState (&project);
            steps[0] += engineLoaded - arrivedAt;
            steps[1] += imported - engineLoaded;
            steps[2] += sequenced - imported;
            steps[3] += arranged - sequenced;
            steps[4] += nowMs() - arranged;
        });

        const auto deadline = nowMs() + 120000.0;

        while (! frame.painted && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        const auto arrivedAt = frame.startedAt, paintedAt = frame.paintedAt;
        steps[5] += frame.paintMs;
        lastFrame = views.frame; // shares the pixels, copies none
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5); // the heartbeat after the frame

        const auto gapToFrame = heartbeat.longestGap;
        heartbeat.longestGap = 0.0;

        while (sequences.isPreparing() && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5); // the heartbeat after the hand-over
        heartbeat.stopTimer();
        const auto gapAfterFrame = heartbeat.longestGap;

        if (! frame.painted || sequences.isPreparing())
        {
            state.SkipWithError ("the song never reached a frame or the engine");
            break;
        }

        state.SetIterationTime ((paintedAt - arrivedAt) / 1000.0);
        worstStall = juce::jmax (worstStall, gapToFrame, gapAfterFrame);
        worstToFrame = juce::jmax (worstToFrame, gapToFrame);
        worstAfterFrame = juce::jmax (worstAfterFrame, gapAfterFrame);
        arrivalMs += paintedAt - arrivedAt;
        ++runs;
    }

    file.deleteFile();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (runs == 0)
        return;

    // ORVANE_BENCH_SNAPSHOTS=<folder> keeps the last run's first whole frame as a PNG, to compare looks.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVANE_BENCH_SNAPSHOTS", {});
    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
    {
        const auto png = juce::File (folder).getChildFile ("song_arrival_" + juce::String (notes) + "_on_"
                                                           + juce::String (tracks) + ".png");
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat().writeImageToStream (lastFrame, out);
    }

    state.counters["notes"] = notes;
    state.counters["worker_read_ms"] = workerMs / runs;
    state.counters["arrival_to_frame_ms"] = arrivalMs / runs;
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["goal_ms"] = goalStallMs;

    // The counters do not show beside a missed goal, so the figures go to the log as well.
    const char* stepNames[] = { "engine_load", "project_import", "engine_sequences", "arrangement_reload",
                                "piano_roll_reload", "first_frame" };
    juce::String line;
    state.counters["longest_stall_to_frame_ms"] = worstToFrame;
    state.counters["longest_stall_after_frame_ms"] = worstAfterFrame;
    line << "notes " << notes << " on " << tracks << " tracks: longest stall " << juce::String (worstStall, 1) << " ms (to the frame "
         << juce::String (worstToFrame, 1) << ", from it to the engine's sequence " << juce::String (worstAfterFrame, 1)
         << "), arrival to frame "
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
void SongArrivalLongestMessageStall (benchmark::State& state) { timeSongArrival (state, 16); }
BENCHMARK (SongArrivalLongestMessageStall)->Arg (100000)->Arg (1000000)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);

// All of the song on one track: one lane, one roll and one engine track carry every note.
void SongArrivalOneTrackLongestMessageStall (benchmark::State& state) { timeSongArrival (state, 1); }
BENCHMARK (SongArrivalOneTrackLongestMessageStall)->Arg (1000000)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);

// One note edited once a big song has arrived (its first frame painted and its sequences in the
// engine), as the piano roll's and the arrangement's hands edit: an add, a move, a resize, a delete,
// then the delete's undo and redo, each one message. The heartbeat records the message thread's
// longest gap from the edit to the next whole frame of both views and the 100 ms after it; the goal
// is no gap over 50 ms for any edit.
void timeNoteEdits (benchmark::State& state, int tracks)
{
    namespace IDs = Project::IDs;
    const auto notes = (int) state.range (0);
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto file = writeSong (juce::File::createTempFile ("edited.mid"), notes, tracks);

    {
        Project::ProjectState project;
        Views views { project };
        Project::EngineSequenceBuilder sequences { views.engine };
        {
            auto import = Project::readMidiImport (file);
            views.engine.getPlayback().loadMidiFile (hxv::PlaySequence::fromMidiFile (import.midi));
            project.applyMidiImport (std::move (import));
        }
        sequences.play (project);
        views.arrangement.setProjectState (&project);
        views.roll.setProjectState (&project);
        Frame arrived;
        views.paintOnceRead (arrived);
        bench::pumpUntil ([&] { return arrived.painted && ! sequences.isPreparing(); }, 120000);

        // The edited notes: the first track's, from its middle on.
        std::vector<juce::ValueTree> trackNotes;
        for (const auto& note : project.getTree().getChildWithName (IDs::NOTES))
            if (note.hasType (IDs::NOTE) && (int) note.getProperty (IDs::c, -1) == 0)
                trackNotes.push_back (note);

        auto& undo = project.getUndoManager();
        juce::ValueTree edited;
        const std::pair<const char*, std::function<void()>> edits[] = {
            { "add",
              [&]
              {
                  undo.beginNewTransaction ("Add Note");
                  project.getNotes().addNote (61, 8.25, 1.0, 90, 0);
              } },
            { "move",
              [&]
              {
                  undo.beginNewTransaction ("Move Note");
                  project.getNotes().moveNote (edited,
                                               (double) edited.getProperty (IDs::s) + 0.5,
                                               (int) edited.getProperty (IDs::n) + 1);
              } },
            { "resize",
              [&]
              {
                  undo.beginNewTransaction ("Resize Note");
                  project.getNotes().resizeNote (edited, 2.0);
              } },
            { "delete",
              [&]
              {
                  undo.beginNewTransaction ("Delete Note");
                  project.getNotes().deleteNotes ({ edited });
              } },
            { "undo", [&] { undo.undo(); } },
            { "redo", [&] { undo.redo(); } },
        };
        double worst[std::size (edits)] {}, toFrame[std::size (edits)] {};
        int runs = 0;

        for (auto _ : state)
        {
            if (trackNotes.size() < 2 * (size_t) (runs + 1))
            {
                state.SkipWithError ("the first track holds too few notes");
                break;
            }

            edited = trackNotes[trackNotes.size() / 2 + (size_t) runs];
            double total = 0.0;
            bool lost = false;

            for (size_t e = 0; e < std::size (edits) && ! lost; ++e)
            {
                Heartbeat heartbeat;
                Frame frame;
                views.stepThenPaint (heartbeat, frame, edits[e].second);
                lost = ! bench::pumpUntil ([&] { return frame.painted; }, 120000);

                bench::pumpUntil ([] { return false; }, 100);
                heartbeat.stopTimer();
                worst[e] = juce::jmax (worst[e], heartbeat.longestGap);
                toFrame[e] += frame.paintedAt - frame.startedAt;
                total += frame.paintedAt - frame.startedAt;
            }

            if (lost)
            {
                state.SkipWithError ("an edit never reached a frame");
                break;
            }

            state.SetIterationTime (total / 1000.0);
            ++runs;
        }

        if (runs > 0)
        {
            double longest = 0.0;
            juce::String line;
            line << "notes " << notes << " on " << tracks
                 << " tracks, longest stall from an edit to its frame:";

            for (size_t e = 0; e < std::size (edits); ++e)
            {
                longest = juce::jmax (longest, worst[e]);
                state.counters[juce::String (edits[e].first + juce::String ("_stall_ms")).toStdString()] =
                    worst[e];
                line << " " << edits[e].first << " " << juce::String (worst[e], 1) << " (to frame "
                     << juce::String (toFrame[e] / runs, 1) << ")";
            }

            std::cerr << line << " ms" << std::endl;
            state.counters["notes"] = notes;
            state.counters["longest_stall_ms"] = longest;
            state.counters["goal_ms"] = goalStallMs;

            if (longest > goalStallMs)
                state.SkipWithError ("missed the goal: the message thread stood still over 50 ms");
        }
    }

    file.deleteFile();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
void SongNoteEditLongestMessageStall (benchmark::State& state) { timeNoteEdits (state, 16); }
BENCHMARK (SongNoteEditLongestMessageStall)
    ->Arg (100000)
    ->Arg (1000000)
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

void SongNoteEditOneTrackLongestMessageStall (benchmark::State& state) { timeNoteEdits (state, 1); }
BENCHMARK (SongNoteEditOneTrackLongestMessageStall)
    ->Arg (100000)
    ->Arg (1000000)
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
} // namespace

// A generated song arriving in the real window: a fresh start (the engine started as the
// application starts it, on this machine without a sound device), the main component on the
// display against the stand-in backend, a prompt generated as the prompt panel does it, and a 1 ms heartbeat on the
// message thread from its last tick before the result arrived (the workflow took it as completed) to
// the first frame painted over the whole window once the result is applied (its summary shown).
// The goal is no gap over 50 ms; the longest gap in the half second after that frame is reported
// beside it. Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24".
namespace
{
using bench::freeUdpPort;
using bench::StandInService;

/** The window's parent on the desktop, noting each frame painted over all of it. */
struct FrameHost final : juce::Component
{
    void paintOverChildren (juce::Graphics& g) override
    {
        if (g.getClipBounds().contains (getLocalBounds()))
            lastWholeFrame = nowMs();
    }

    double lastWholeFrame = 0.0;
};

/** The message thread's longest gap from the result's arrival to the first whole frame after it. */
struct ArrivalHeartbeat : juce::Timer
{
    void timerCallback() override
    {
        const auto now = nowMs();
        const auto gap = now - last;
        last = now;

        if (stillGenerating())
        {
            longestToFrame = 0.0;
            arrivedAt = now;
            return;
        }

        if (frameAt <= 0.0)
        {
            longestToFrame = juce::jmax (longestToFrame, gap);

            if (appliedAt <= 0.0 && applied())
            {
                appliedAt = now;
                host.repaint();
            }
            else if (appliedAt > 0.0 && host.lastWholeFrame > appliedAt)
                frameAt = host.lastWholeFrame;
        }
        else
            longestAfterFrame = juce::jmax (longestAfterFrame, gap);
    }

    ArrivalHeartbeat (FrameHost& h, std::function<bool()> generating, std::function<bool()> isApplied)
        : host (h), stillGenerating (std::move (generating)), applied (std::move (isApplied))
    {
        last = nowMs();
        startTimer (1);
    }

    FrameHost& host;
    std::function<bool()> stillGenerating, applied;
    double last = 0.0, arrivedAt = 0.0, appliedAt = 0.0, frameAt = 0.0, longestToFrame = 0.0, longestAfterFrame = 0.0;
};

/** The main component shown at 1100x700 in a host on the desktop, taken off it when this goes. */
struct ShownWindow
{
    explicit ShownWindow (MainComponent& shown) : window (shown)
    {
        host.setOpaque (true);
        host.setBounds (0, 0, 1100, 700);
        window.setBounds (host.getLocalBounds());
        host.addAndMakeVisible (window);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
    }

    ~ShownWindow()
    {
        host.removeChildComponent (&window);
        host.removeFromDesktop();
    }

    MainComponent& window;
    FrameHost host;
};

/** The worst gaps over the runs; one over the goal fails the bench. */
struct StallFigures
{
    /** Waits for the heartbeat's frame and the half second after it, and adds the run; false when
        no frame came. */
    bool record (benchmark::State& state, const ArrivalHeartbeat& heartbeat, const juce::String& what,
                 const char* note = "")
    {
        if (! bench::pumpUntil ([&] { return heartbeat.frameAt > 0.0; }, 120000))
            return false;

        bench::pumpUntil ([] { return false; }, 500);
        const auto arrivalToFrame = heartbeat.frameAt - heartbeat.arrivedAt;
        state.SetIterationTime (arrivalToFrame / 1000.0);
        worstToFrame = juce::jmax (worstToFrame, heartbeat.longestToFrame);
        worstAfter = juce::jmax (worstAfter, heartbeat.longestAfterFrame);
        toFrame += arrivalToFrame;
        ++runs;
        std::cerr << what << ": longest stall to frame " << juce::String (heartbeat.longestToFrame, 1)
                  << " ms, arrival to frame " << juce::String (arrivalToFrame, 1) << " ms, longest in the half second after "
                  << juce::String (heartbeat.longestAfterFrame, 1) << " ms" << note << std::endl;
        return true;
    }

    /** The half second after the frame counts toward the goal where `afterFrameCounts`. */
    void report (benchmark::State& state, bool afterFrameCounts) const
    {
        if (runs == 0)
            return;

        state.counters["longest_stall_ms"] = worstToFrame;
        state.counters["longest_after_frame_ms"] = worstAfter;
        state.counters["arrival_to_frame_ms"] = toFrame / runs;
        state.counters["goal_ms"] = goalStallMs;

        if (juce::jmax (worstToFrame, afterFrameCounts ? worstAfter : 0.0) > goalStallMs)
            state.SkipWithError ("missed the goal: the message thread stood still over 50 ms");
    }

    double worstToFrame = 0.0, worstAfter = 0.0, toFrame = 0.0;
    int runs = 0;
};

using bench::pumpUntil;

void SongArrivalGeneratedInTheWindow (benchmark::State& state)
{
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    StallFigures figures;

    for (auto _ : state)
    {
        // Each run is a fresh start: the first song after it is the one that met the font's load.
        // A service that did not come up (a port taken meanwhile) gets one more start.
        const juce::String notUp { "the stand-in backend did not come up" };
        juce::String error;

        for (int attempt = 0; attempt < 2 && (attempt == 0 || error == notUp); ++attempt)
        {
            error = {};
            const auto folder = juce::File::createTempFile ("song_arrival_window");
            folder.getChildFile ("output").createDirectory();
            const int replyPort = freeUdpPort();
            StandInService service (replyPort, "song_arrival_bench", { "--web-port", "0" });

            BackendLink::Settings link;
            link.receivePort = replyPort;
            link.sendPort = service.oscPort;
            link.launcher.executableFolder = folder;
            link.launcher.port = service.oscPort;
            link.pythonPath = folder.getChildFile ("no-python-here").getFullPathName();

            AppState appState (folder.getChildFile ("settings.xml"));
            hxv::AudioEngine engine;
            startAudioEngine (engine);
            {
                MainComponent window (appState, engine, link);
                ShownWindow shown (window);
                window.getGeneration().getWorkflow().setOutputFolder (folder.getChildFile ("output"));
                window.getGeneration().getWorkflow().setTaskPollEndpoint ("http://127.0.0.1:"
                                                                          + juce::String (service.httpPort));

                if (service.process == nullptr || ! pumpUntil ([&] { return window.isBackendConnected(); }, 20000))
                {
                    error = notUp;
                }
                else
                {
                    window.getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
                    const bool fontInAtRequest = engine.getInstruments().isDefaultSoundFontLoaded();
                    window.getPromptPanel()->generateFromPrompt ({});

                    auto& workflow = window.getGeneration().getWorkflow();
                    ArrivalHeartbeat heartbeat (shown.host,
                                                [&] { return workflow.getGenerationState() != GenerationState::completed; },
                                                [&]
                                                {
                                                    auto* summary = window.getGeneration().getSummaryDialog();
                                                    return summary != nullptr && summary->isShowing();
                                                });

                    if (! figures.record (state, heartbeat, "generated song",
                                          fontInAtRequest ? "" : " (the font was still loading at the request)"))
                        error = "the generated song never reached a whole frame";

                    heartbeat.stopTimer();
                }
            }
            engine.shutdown();
            folder.deleteRecursively();
        }

        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    figures.report (state, false);
}
BENCHMARK (SongArrivalGeneratedInTheWindow)->Iterations (4)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace

// A big MIDI file opened in the real window as the transport bar's open dialog opens it: read on the
// files area's worker, then taken on the message thread (the project, the engine, the editors) up to
// the first frame painted over the whole window, and the half second after it. The font has loaded
// first, so the figure is the open's own. The goal is no gap over 50 ms from the read's arrival.
namespace
{
void openSongInTheWindow (benchmark::State& state, int tracks)
{
    const auto notes = (int) state.range (0);
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto song = writeSong (juce::File::createTempFile ("opened.mid"), notes, tracks);

    StallFigures figures;

    for (auto _ : state)
    {
        const auto folder = juce::File::createTempFile ("midi_open_window");
        folder.createDirectory();
        BackendLink::Settings link;
        link.receivePort = freeUdpPort();
        link.sendPort = freeUdpPort();
        link.launcher.executableFolder = folder;
        link.pythonPath = folder.getChildFile ("no-python-here").getFullPathName();

        AppState appState (folder.getChildFile ("settings.xml"));
        hxv::AudioEngine engine;
        startAudioEngine (engine);
        juce::String error;
        {
            MainComponent window (appState, engine, link);
            ShownWindow shown (window);

            const auto notesNode = [&] { return appState.getProjectState().tree.getChildWithName (Project::IDs::NOTES); };

            if (! pumpUntil ([&] { return engine.getInstruments().isDefaultSoundFontLoaded(); }, 60000))
            {
                error = "the font never loaded";
            }
            else
            {
                window.getTransportBar()->handleOpenDialogResult (song);
                const auto opened = [&] { return notesNode().getNumChildren() >= notes; };
                ArrivalHeartbeat heartbeat (shown.host, [&] { return ! opened(); }, opened);

                if (! figures.record (state, heartbeat, "opened MIDI file of " + juce::String (notes) + " notes on "
                                                            + juce::String (tracks) + " tracks"))
                    error = "the opened song never reached a whole frame";

                heartbeat.stopTimer();
            }
        }
        engine.shutdown();
        folder.deleteRecursively();

        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
    }

    song.deleteFile();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    figures.report (state, true);
}
void SongArrivalMidiFileOpenedInTheWindow (benchmark::State& state) { openSongInTheWindow (state, 16); }
BENCHMARK (SongArrivalMidiFileOpenedInTheWindow)->Arg (1000000)->Iterations (2)->UseManualTime()->Unit (benchmark::kMillisecond);

// The same song with every note on one track: the window's per-track work (the lane, the track
// list, the mixer) meets all of its notes at once.
void SongArrivalOneTrackMidiFileOpenedInTheWindow (benchmark::State& state) { openSongInTheWindow (state, 1); }
BENCHMARK (SongArrivalOneTrackMidiFileOpenedInTheWindow)->Arg (1000000)->Iterations (2)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
