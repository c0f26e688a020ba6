#include "library/InstrumentCatalog.h"

#include <benchmark/benchmark.h>

// A catalogue of 20,000 pack items, as large libraries give: one search keystroke in a browser
// (listItems), one favourite or pin (setUserOverride, which also publishes the copy other threads
// read) and one lookup from another thread. Message-thread time; the goal for a keystroke is well
// under a frame (16 ms).
namespace
{
constexpr int itemCount = 20000;

struct LargeCatalogue
{
    LargeCatalogue()
    {
        const auto file = juce::File::createTempFile (".json");
        juce::String json ("{\"items\": [");
        const char* families[] = { "Keys", "Bass", "Drums", "Lead", "Pad" };
        for (int i = 0; i < itemCount; ++i)
            json << (i > 0 ? "," : "") << "{\"id\": \"sfz:pack" << (i / 500) << ":item" << i
                 << "\", \"display_name\": \"Item " << i << (i % 7 == 0 ? " Rhodes" : "") << "\", \"family\": \""
                 << families[i % 5] << "\", \"pack_name\": \"Pack " << (i / 500)
                 << "\", \"source_type\": \"sfz\", \"tags\": [\"lofi\", \"warm\"]}";
        json << "]}";
        file.replaceWithText (json);
        catalog.load (file);
        file.deleteFile();
    }

    hxv::InstrumentCatalog catalog;
};

LargeCatalogue& large()
{
    static LargeCatalogue catalogue;
    return catalogue;
}

void CatalogueListItemsSearch20k (benchmark::State& state)
{
    auto& catalog = large().catalog;
    for (auto _ : state)
        benchmark::DoNotOptimize (catalog.listItems ("rhod", "All"));
}
BENCHMARK (CatalogueListItemsSearch20k)->Unit (benchmark::kMillisecond);

void CatalogueListItemsFamily20k (benchmark::State& state)
{
    auto& catalog = large().catalog;
    for (auto _ : state)
        benchmark::DoNotOptimize (catalog.listItems ({}, "Keys"));
}
BENCHMARK (CatalogueListItemsFamily20k)->Unit (benchmark::kMillisecond);

void CatalogueSetUserOverride20k (benchmark::State& state)
{
    auto& catalog = large().catalog;
    bool favourite = false;
    for (auto _ : state)
        catalog.setUserOverride ("sfz:pack3:item1500", {}, {}, {}, {}, favourite = ! favourite, "keys");
}
BENCHMARK (CatalogueSetUserOverride20k)->Unit (benchmark::kMillisecond);

void CatalogueFindItemCopy20k (benchmark::State& state)
{
    auto& catalog = large().catalog;
    const juce::String id ("sfz:pack20:item10007");
    for (auto _ : state)
        benchmark::DoNotOptimize (catalog.findItemCopy (id));
}
BENCHMARK (CatalogueFindItemCopy20k);
} // namespace
