#include "library/InstrumentCatalog.h"
#include "library/PackFolderScan.h"

#include <benchmark/benchmark.h>

// A pack of 100,000 files (1,000 folders of 100 samples, a tenth of them note-named instrument
// folders), as the largest sample libraries are. The walks run on a worker thread in the window;
// these figures are what that thread spends, and what the message thread spends merging the result
// (applyPackScan) and checking the pack for changes when nothing changed (reindexChangedSources).
namespace
{
constexpr int folderCount = 1000, filesPerFolder = 100;

struct LargePack
{
    LargePack()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvane_bench_pack_100k");
        root.deleteRecursively();
        for (int f = 0; f < folderCount; ++f)
        {
            const auto folder = root.getChildFile ("Group " + juce::String (f / 50)).getChildFile ("Kit " + juce::String (f));
            folder.createDirectory();
            const char* notes[] = { "C", "D", "E", "F", "G", "A", "B" };
            for (int i = 0; i < filesPerFolder; ++i)
            {
                const auto name = f % 10 == 0 ? juce::String ("Piano_") + notes[i % 7] + juce::String (1 + i % 7) + "_" + juce::String (i)
                                              : "Hit " + juce::String (i);
                folder.getChildFile (name + ".wav").create();
            }
        }
    }
    ~LargePack() { root.deleteRecursively(); }

    juce::File root;
};

LargePack& pack()
{
    static LargePack large;
    return large;
}

void PackScan100kFiles (benchmark::State& state)
{
    const auto& root = pack().root;
    size_t items = 0;
    for (auto _ : state)
        items = hxv::scanPackFolder (root, "Bench Pack").size();
    state.counters["items"] = (double) items;
}
BENCHMARK (PackScan100kFiles)->Unit (benchmark::kMillisecond)->Iterations (3);

void PackFingerprint100kFiles (benchmark::State& state)
{
    const auto& root = pack().root;
    for (auto _ : state)
        benchmark::DoNotOptimize (hxv::computeFolderFingerprint (root));
}
BENCHMARK (PackFingerprint100kFiles)->Unit (benchmark::kMillisecond)->Iterations (3);

void PackMergeIntoCatalogue100kFiles (benchmark::State& state)
{
    const auto& root = pack().root;
    const auto fingerprint = hxv::computeFolderFingerprint (root);
    const auto scanned = hxv::scanPackFolder (root, "Bench Pack");
    hxv::InstrumentCatalog catalog;
    for (auto _ : state)
        catalog.applyPackScan (root, "Bench Pack", false, fingerprint, scanned);
}
BENCHMARK (PackMergeIntoCatalogue100kFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
