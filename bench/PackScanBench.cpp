#include "library/InstrumentCatalog.h"
#include "library/PackFolderScan.h"
#include "main/instruments/InstrumentCatalogueLoader.h"

#include <benchmark/benchmark.h>

// A pack of 100,000 files (1,000 folders of 100 samples, a tenth of them note-named instrument
// folders), as the largest sample libraries are. The walks run on a worker thread in the window;
// these figures are what that thread spends, and what the message thread spends merging the result
// (applyPackScan) and checking the pack for changes when nothing changed (reindexChangedSources),
// and what the window's start-up spends on the message thread before its re-index of a changed
// pack goes to the worker.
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

/** The start-up's services on a bare catalogue that knows the pack as changed since it was indexed. */
struct CatalogueOnly : InstrumentCatalogueLoader::Services
{
    juce::String loadCatalogue() override
    {
        catalog.applyPackScan (pack().root, "Bench Pack", false, { 1, 1 }, {});
        return {};
    }
    juce::String loadKnownPlugins() override { return {}; }
    void syncPluginInstrumentsToCatalogue() override {}
    std::vector<hxv::InstrumentCatalogSource> getSources() override { return catalog.getSources(); }
    int applyPackScan (const juce::File& root, const juce::String& name, bool copied, hxv::FolderFingerprint print,
                       std::vector<hxv::InstrumentCatalogItem> items) override
    {
        return catalog.applyPackScan (root, name, copied, print, std::move (items));
    }
    void saveCatalogue() override {}
    int scanExpansionsFolder (const juce::File&) override { return 0; }
    int countExpansionPresets() override { return 1; }
    void refreshInstrumentChoices() override {}
    juce::StringArray getLastInstrumentFolders() override { return {}; }
    juce::File getExecutableFolder() override { return {}; }
    juce::String getStatusText() override { return {}; }
    void setStatusText (const juce::String&) override {}

    hxv::InstrumentCatalog catalog;
};

void StartUpWithAChanged100kFilePack (benchmark::State& state)
{
    pack();
    for (auto _ : state)
    {
        CatalogueOnly services;
        InstrumentCatalogueLoader loader (services);
        loader.loadOnce(); // the timed part: what the message thread waits for
        state.PauseTiming();
        loader.stop();
        state.ResumeTiming();
    }
}
BENCHMARK (StartUpWithAChanged100kFilePack)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
