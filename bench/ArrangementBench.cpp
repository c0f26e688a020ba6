#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementView.h"
#include "BenchProject.h"

#include <benchmark/benchmark.h>

// The arrangement at 1920 x 1080 over a project of 64 tracks and 100,000 notes: one layout and a
// paint of the whole view with its track list and lanes must fit in a 60 Hz frame (16 ms), and
// adopting a reopened project and attaching it (track list and lanes rebuilt from the tree) must stay
// under 200 ms of the message thread.
// Run under a display: xvfb-run -a build/orvane_bench --benchmark_filter=Arrangement
namespace
{
namespace IDs = Project::IDs;

struct Rig
{
    Rig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        bench::fillProject (project, false);
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1920, 1080);
        view->setProjectState (&project);
        // The lanes' lists at once, and the zoom these figures were always taken at.
        view->finishPreparingSong();
        view->setZoom (1.0f);
    }

    ~Rig()
    {
        view.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void layoutAndPaint()
    {
        view->resized();
        juce::Graphics g (image);
        view->paintEntireComponent (g, true);
    }

    AppLookAndFeel lookAndFeel;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    std::unique_ptr<UI::ArrangementView> view;
    juce::Image image { juce::Image::RGB, 1920, 1080, true }; // as an opaque window's backing image
};

void ArrangementLayoutAndPaint64Tracks100kNotes (benchmark::State& state)
{
    Rig rig;
    rig.layoutAndPaint(); // the first paint fills the lanes' caches

    for (auto _ : state)
        rig.layoutAndPaint();

    state.counters["tracks"] = rig.view->getTrackCount();
    state.counters["notes"] = rig.project.getTree().getChildWithName (IDs::NOTES).getNumChildren();
}
BENCHMARK (ArrangementLayoutAndPaint64Tracks100kNotes)->Unit (benchmark::kMillisecond);

void ArrangementScrolledHalfwayAtZoom4 (benchmark::State& state)
{
    Rig rig;
    rig.view->setZoom (4.0f);
    rig.view->getTrackList().setAllExpanded (true);
    auto& viewport = rig.view->getLanesViewport();
    viewport.setViewPosition (viewport.getViewedComponent()->getWidth() / 8,
                              viewport.getViewedComponent()->getHeight() / 2);
    rig.layoutAndPaint();

    for (auto _ : state)
        rig.layoutAndPaint();
}
BENCHMARK (ArrangementScrolledHalfwayAtZoom4)->Unit (benchmark::kMillisecond);

void ArrangementNoteEditWithCollapsedLanes (benchmark::State& state)
{
    // One note's velocity changed from elsewhere (a piano roll, an undo) while the arrangement shows
    // the song: the message thread's work until the change has been followed, which must fit a frame.
    Rig rig;
    rig.layoutAndPaint();
    auto notes = rig.project.getTree().getChildWithName (IDs::NOTES);
    int step = 0;

    for (auto _ : state)
    {
        auto note = notes.getChild ((step * 7919) % notes.getNumChildren());
        note.setProperty (IDs::v, 40 + step++ % 80, nullptr);
        bool followed = false;
        juce::MessageManager::callAsync ([&followed] { followed = true; }); // after what the edit posted

        while (! followed)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    state.counters["notes"] = notes.getNumChildren();
}
BENCHMARK (ArrangementNoteEditWithCollapsedLanes)->Unit (benchmark::kMillisecond)->Iterations (20);

void ArrangementReopenRebuildsTheTrackList (benchmark::State& state)
{
    Rig rig;
    const auto file = juce::File::createTempFile (".hxv");
    rig.project.getFile().saveToFile (file);

    for (auto _ : state)
    {
        // The read runs on a worker (ProjectOpenBench times it); the message thread adopts the tree
        // and the workspace attaches the project again.
        state.PauseTiming();
        juce::String error;
        auto tree = Project::ProjectFile::readProjectFile (file, error);
        state.ResumeTiming();

        rig.project.getFile().adoptLoadedTree (tree, file);
        rig.view->setProjectState (&rig.project);
    }

    state.counters["headers"] = rig.view->getTrackList().getNumTracks();
    file.deleteFile();
}
BENCHMARK (ArrangementReopenRebuildsTheTrackList)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
