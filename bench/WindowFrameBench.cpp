#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "BenchProject.h"
#include "FrameTimes.h"
#include "WindowServerWait.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// Frames of the arrangement and the piano roll in a real 1920 x 1080 window over a project of 64
// tracks and 100,000 notes (the arrangement also at 400,000): a full repaint, a wheel notch of scrolling (vertical and horizontal), a
// Ctrl+wheel zoom step and, in the piano roll, a Shift+wheel row-height step, each delivered through
// the window's peer and painted by it into the window (the step's own work and the paint it causes
// form one frame). Reports mean, p50 and p99 frame time and how many frames took more than 16 ms and
// more than 8.3 ms.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=Frame
namespace
{
using Host = bench::PaintCountingHost;

enum class Step { repaint, vertical, horizontal, zoom, rowHeight };

struct Window
{
    explicit Window (juce::Component& content)
    {
        host.setOpaque (true);
        host.setBounds (0, 0, 1920, 1080);
        content.setBounds (host.getLocalBounds());
        host.addAndMakeVisible (content);
        peer = bench::showOnDesktop (host);
        settle();
    }

    ~Window() { host.removeFromDesktop(); }

    // Lets the X server finish the last frame's transfer before the next one is drawn.
    void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); }

    // One frame: the step's event and the paint it causes. The server takes the last frame first,
    // so the window paints at once instead of from a timer callback, where it would go untimed.
    double frame (Step step, juce::Point<float> at, bool forward)
    {
        settle();
        bench::waitForServerToTakeLastFrame (*peer);
        juce::MouseWheelDetails wheel {};
        const bool alongX = step == Step::horizontal && horizontalAlongX;
        (alongX ? wheel.deltaX : wheel.deltaY) = (forward ? -1.0f : 1.0f) * 0.22f; // about one notch
        wheel.isSmooth = false;
        const auto start = std::chrono::steady_clock::now();
        const int paintsBefore = host.paints;
        const bool shift = step == Step::rowHeight || (step == Step::horizontal && !alongX);
        juce::ModifierKeys::currentModifiers = step == Step::zoom ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)
                                               : shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                       : juce::ModifierKeys();
        if (step == Step::repaint)
            host.repaint();
        else
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

        peer->performAnyPendingRepaintsNow();
        auto busy = std::chrono::steady_clock::now() - start;
        deferred += host.paints == paintsBefore ? 1 : 0;

        // Should the server still hold the last image, the window defers its paint; the time spent
        // waiting for the server is not this frame's. A step that changes nothing paints nothing.
        for (int tries = 0; host.paints == paintsBefore && tries < 50; ++tries)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto paintStart = std::chrono::steady_clock::now();
            peer->performAnyPendingRepaintsNow();
            busy += std::chrono::steady_clock::now() - paintStart;
        }
        return std::chrono::duration<double, std::milli> (busy).count();
    }

    Host host;
    juce::ComponentPeer* peer = nullptr;
    // The arrangement scrolls sideways with Shift+wheel; the piano roll with the wheel's horizontal
    // delta, as Shift+wheel changes its row height.
    bool horizontalAlongX = false;
    int deferred = 0; // frames whose paint did not come at once (or that changed nothing)
};

void report (benchmark::State& state, const std::vector<double>& frames)
{
    if (frames.empty())
        return;
    bench::reportFrameTimes (state, frames, 16.0, "over_16ms");
    auto middle = frames;
    std::nth_element (middle.begin(), middle.begin() + (long) middle.size() / 2, middle.end());
    state.counters["p50_ms"] = middle[middle.size() / 2];
    // A 120 Hz display's frame.
    state.counters["over_8_3ms"] = (double) std::count_if (frames.begin(), frames.end(), [] (double f) { return f > 8.3; });
    state.counters["frames"] = (double) frames.size();
}

// Scrolls and zooms go forward for notchesEachWay frames, then back, so the view stays in the song.
void runFrames (benchmark::State& state, Window& window, Step step, juce::Point<float> at, const juce::String& name,
                int notchesEachWay = 8)
{
    std::vector<double> frames;
    frames.reserve (4096);
    window.deferred = 0;
    int n = 0;
    for (auto _ : state)
    {
        const auto ms = window.frame (step, at, (n++ / notchesEachWay) % 2 == 0);
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    report (state, frames);
    state.counters["deferred"] = (double) window.deferred;

    // ORVANE_BENCH_SNAPSHOTS=<folder> keeps each case's last frame as a PNG, to compare looks.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVANE_BENCH_SNAPSHOTS", {});
    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
    {
        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (window.host.createComponentSnapshot (window.host.getLocalBounds()), out);
    }
}

struct ArrangementRig
{
    ArrangementRig (bool expanded, int notes)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        bench::fillProject (project, false, notes);
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1920, 1080);
        view->setProjectState (&project);
        view->getTrackList().setAllExpanded (expanded);
        window = std::make_unique<Window> (*view);
        view->zoomToFit();
        view->finishPreparingSong(); // a big song's lanes build their lists over later messages
        window->frame (Step::repaint, {}, true); // fills the lanes' caches
    }

    ~ArrangementRig()
    {
        window.reset();
        view.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::Point<float> overLanes() const
    {
        auto& vp = view->getLanesViewport();
        return vp.getBounds().getCentre().toFloat();
    }

    AppLookAndFeel lookAndFeel;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    std::unique_ptr<UI::ArrangementView> view;
    std::unique_ptr<Window> window;
};

void ArrangementFrame (benchmark::State& state)
{
    const auto step = (Step) state.range (0);
    ArrangementRig rig (state.range (1) != 0, (int) state.range (3) * 1000);
    if (state.range (2) != 0)
        rig.view->setZoom (4.0f);
    runFrames (state, *rig.window, step, rig.overLanes(),
               "arrangement_" + juce::String (state.range (0)) + juce::String (state.range (1)) + juce::String (state.range (2))
                   + "_" + juce::String (state.range (3)) + "k");
    state.SetLabel ((juce::String (state.range (1) != 0 ? "expanded" : "collapsed")
                    + (state.range (2) != 0 ? " zoomed in, " : " whole song, ") + juce::String (state.range (3)) + "k notes")
                        .toStdString());
}

void arrangementCases (benchmark::internal::Benchmark* b)
{
    // The frame should grow no faster than the notes: the same cases at four times as many.
    b->ArgNames ({ "step", "expanded", "zoomedIn", "kNotes" });
    for (int kNotes : { 100, 400 })
        for (int step = 0; step < 4; ++step)
            for (int expanded = 0; expanded < 2; ++expanded)
                for (int zoomedIn = 0; zoomedIn < 2; ++zoomedIn)
                    b->Args ({ step, expanded, zoomedIn, kNotes });
}
BENCHMARK (ArrangementFrame)->Apply (arrangementCases)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);

struct PianoRollRig
{
    PianoRollRig (bool onOneTrack, int activeTrack)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        bench::fillProject (project, onOneTrack);
        roll.setSize (1920, 1080);
        roll.setProjectState (&project);
        roll.flushPendingRebuild();
        roll.setActiveTrack (activeTrack);
        window = std::make_unique<Window> (roll);
        window->frame (Step::repaint, {}, true);
    }

    ~PianoRollRig()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::Point<float> overNotes() const { return { 960.0f, 600.0f }; } // over the notes, below the ruler

    AppLookAndFeel lookAndFeel;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    PianoRollComponent roll { engine };
    std::unique_ptr<Window> window;
};

void PianoRollFrame (benchmark::State& state)
{
    const auto step = (Step) state.range (0);
    const auto content = state.range (1); // 0: all tracks overlaid, 1: one track, 2: every note on one track
    PianoRollRig rig (content == 2, content == 0 ? -1 : 0);
    if (state.range (2) == 0)
        rig.roll.fitToContent();
    else
        rig.roll.setHorizontalZoom (1.0f);
    rig.window->frame (Step::repaint, {}, true);
    rig.window->horizontalAlongX = true;
    // The whole song leaves a few bars to scroll past its end: four notches stay inside them.
    runFrames (state, *rig.window, step, rig.overNotes(),
               "pianoroll_" + juce::String (state.range (0)) + juce::String (state.range (1)) + juce::String (state.range (2)),
               step == Step::horizontal ? 4 : 8);
    const char* stepNames[] = { "repaint", "vertical scroll", "sideways scroll", "zoom", "row height" };
    state.SetLabel ((juce::String (stepNames[(size_t) step]) + ", "
                     + (content == 0 ? "all tracks" : content == 1 ? "one track" : "100k on one track")
                     + (state.range (2) == 0 ? ", whole song" : ", own zoom")).toStdString());
}

void pianoRollCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "step", "content", "ownZoom" });
    for (int step = 0; step < 5; ++step)
        for (int content = 0; content < 3; ++content)
            for (int ownZoom = 0; ownZoom < 2; ++ownZoom)
                b->Args ({ step, content, ownZoom });
}
BENCHMARK (PianoRollFrame)->Apply (pianoRollCases)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
