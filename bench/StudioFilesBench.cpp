// The studio files panel over a folder of 10 000 files: the scan on its own thread (every entry
// built, and the 3 s timer's scan when nothing changed), and the message thread's work per
// keystroke in the search field.

#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "ui/browser/RecentFilesPanel.h"

#include <benchmark/benchmark.h>

namespace
{
// Builds one temporary tree of 10 000 empty files, shared by the three benchmarks through a static
// and deleted when the program exits normally. Two benchmarks call the scan directly, one with a
// new cache each iteration, the other with a cache kept between iterations. The third puts a whole
// panel over the tree, waits for entries to arrive, then drives its search handler. A benchmark
// that changed the tree would alter what the others measure.
struct StudioFolder
{
    StudioFolder()
    {
        const char* kinds[] = { "stems/bass_%d_stem.wav", "takes/vox_take_%d.wav", "imports/loop_%d.flac",
                                "song_%d_120bpm_Cminor.mid", "exports/mix_%d_master.wav" };

        for (int i = 0; i < 10000; ++i)
        {
            const auto file = folder.getChildFile (juce::String::formatted (kinds[i % 5], i));
            file.getParentDirectory().createDirectory();
            file.create();
            // Times step by one second, so no two files tie: file 7, takes/vox_take_7.wav, is 7 s
            // newer than file 0.
            file.setLastModificationTime (juce::Time (1'700'000'000'000 + (juce::int64) i * 1000));
        }
    }

    ~StudioFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvane-studio-files-bench", {}, false);
};

StudioFolder& studio()
{
    static StudioFolder shared;
    return shared;
}

void studioScanBuildingEveryEntry (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto cache = std::make_shared<RecentFilesPanel::ScanCache>();
        auto result = RecentFilesPanel::scanStudioFolder (studio().folder, cache, true);
        benchmark::DoNotOptimize (result.entries.size());
    }
}

void studioScanWithNothingChanged (benchmark::State& state)
{
    auto cache = std::make_shared<RecentFilesPanel::ScanCache>();
    // Fills the cache before timing starts, so the loop's scans find every file already known.
    RecentFilesPanel::scanStudioFolder (studio().folder, cache, true);

    for (auto _ : state)
    {
        auto result = RecentFilesPanel::scanStudioFolder (studio().folder, cache, false);
        benchmark::DoNotOptimize (result.changed);
    }
}

void studioSearchKeystroke (benchmark::State& state)
{
    // Beside the folder, not in it, so the scan doesn't meet this file and deleting the folder
    // doesn't remove it.
    const auto settings = studio().folder.getSiblingFile ("orvane-studio-files-bench-settings.xml");
    AppState appState (settings);
    hxv::AudioEngine engine;
    RecentFilesPanel panel (appState, engine);
    panel.setSize (1100, 640);
    panel.setStudioFolder (studio().folder);

    const auto end = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    // Entries arrive while messages are dispatched; after 30 s the run goes on with whatever has
    // loaded.
    while (panel.getAllEntries().size() < 250 && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    auto& search = panel.getSearchEditor();
    const juce::StringArray queries { "m", "ma", "mas", "mast", "maste", "master", "" };
    int i = 0;

    for (auto _ : state)
    {
        // Sent without notification, so the handler runs once, in the direct call below, inside
        // the timed step.
        search.setText (queries[i++ % queries.size()], false);
        search.onTextChange();
        benchmark::DoNotOptimize (panel.getNumVisibleEntries());
    }

    settings.deleteFile();
}
} // namespace

BENCHMARK (studioScanBuildingEveryEntry)->Unit (benchmark::kMillisecond);
BENCHMARK (studioScanWithNothingChanged)->Unit (benchmark::kMillisecond);
BENCHMARK (studioSearchKeystroke)->Unit (benchmark::kMicrosecond);
