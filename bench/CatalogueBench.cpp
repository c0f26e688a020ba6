#include "app/AppLookAndFeel.h"
#include "library/InstrumentCatalog.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "FrameTimes.h"
#include "WindowServerWait.h"
#include "KeyToPaintedFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// A catalogue of 20,000 pack items, as large libraries give: one search keystroke in a browser
// (listItems, or a search base made once and narrowed per key), one favourite or pin (setUserOverride, which also publishes the copy other threads
// read) and one lookup from another thread. Message-thread time; the goal for a keystroke is well
// under a frame (16 ms). The key-to-painted case types into the expansion browser's search (in a
// real 900 x 660 window over the same catalogue) through the display, and times each key from its
// press to the frame the framework then paints by itself with the search's rows. Run it under a
// display: xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=Catalogue
namespace
{
constexpr int itemCount = 20000;

struct LargeCatalogue
{
    LargeCatalogue()
    {
        const auto file = juce::File::createTempFile (".json");
        // A stream, as a juce::String grows to exactly what each append needs: 3 MB appended
        // piece by piece took over a minute.
        juce::MemoryOutputStream json;
        json << "{\"items\": [";
        const char* families[] = { "Keys", "Bass", "Drums", "Lead", "Pad" };
        for (int i = 0; i < itemCount; ++i)
            json << (i > 0 ? "," : "") << "{\"id\": \"sfz:pack" << (i / 500) << ":item" << i
                 << "\", \"display_name\": \"Item " << i << (i % 7 == 0 ? " Rhodes" : "") << "\", \"family\": \""
                 << families[i % 5] << "\", \"pack_name\": \"Pack " << (i / 500)
                 << "\", \"source_type\": \"sfz\", \"tags\": [\"lofi\", \"warm\"]}";
        json << "]}";
        file.replaceWithData (json.getData(), json.getDataSize());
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

// What a search box makes once per change of the catalogue or family filter, and then each key's narrowing of it.
void CatalogueMakeSearchBase20k (benchmark::State& state)
{
    constexpr double goalMs = 16.0;
    auto& catalog = large().catalog;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize (catalog.makeSearchBase ("All"));

    const auto meanMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count()
                        / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["goal_ms"] = goalMs;
    if (meanMs > goalMs)
        state.SkipWithError ("missed the goal: a search base takes more than 16 ms");
}
BENCHMARK (CatalogueMakeSearchBase20k)->Unit (benchmark::kMillisecond);

void CatalogueSearchBaseSearch20k (benchmark::State& state)
{
    const auto base = large().catalog.makeSearchBase ("All");
    for (auto _ : state)
        benchmark::DoNotOptimize (hxv::InstrumentCatalog::search (base, "rhod"));
}
BENCHMARK (CatalogueSearchBaseSearch20k)->Unit (benchmark::kMillisecond);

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

struct BrowserWindow
{
    BrowserWindow()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        panel.setCatalogFile (juce::File::createTempFile (".json"));
        panel.setBounds (0, 0, 900, 660);
        panel.setInstrumentCatalog (&large().catalog);

        auto& field = panel.getSearchBox();
        field.onTextChange = [this, search = field.onTextChange]
        {
            search();
            ++searches;
            paintsAtSearch = host.paints;
        };

        host.setOpaque (true);
        host.setBounds (0, 0, 900, 660);
        host.addAndMakeVisible (panel);
        peer = bench::showOnDesktop (host);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        peer->performAnyPendingRepaintsNow();
    }

    ~BrowserWindow()
    {
        panel.setInstrumentCatalog (nullptr);
        host.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    AppLookAndFeel lookAndFeel;
    ExpansionBrowserPanel panel;
    bench::PaintCountingHost host;
    juce::ComponentPeer* peer = nullptr;
    int searches = 0, paintsAtSearch = 0;
};

// "rhod" typed and taken out again with Backspace, four times over.
void CatalogueSearchKeyToPaintedFrame20k (benchmark::State& state)
{
    BrowserWindow window;
    const auto frames = bench::keysToPaintedFrames (state, "rhod", window.panel.getSearchBox(), *window.peer,
                                                    window.searches, window.paintsAtSearch, window.host);

    bench::reportFrameTimes (state, frames, 16.0, "over_16ms");
}
BENCHMARK (CatalogueSearchKeyToPaintedFrame20k)->Iterations (32)->UseManualTime()->Unit (benchmark::kMillisecond);

// The user's wait from a step that changes the browser's whole table to its painted frame: a
// family button, and a favourite (which also saves the file and recounts the pack cards).
void timeToPaintedFrame (benchmark::State& state, const std::function<void (BrowserWindow&, int)>& step)
{
    BrowserWindow window;
    std::vector<double> frames;
    int n = 0;
    for (auto _ : state)
    {
        const auto paints = window.host.paints;
        const auto start = std::chrono::steady_clock::now();
        step (window, n++);
        // The frame the framework then paints by itself.
        while (window.host.paints == paints && std::chrono::steady_clock::now() - start < std::chrono::seconds (30))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        if (window.host.paints == paints)
            state.SkipWithError ("no frame within 30 s");
        state.SetIterationTime (ms / 1000.0);
        frames.push_back (ms);
    }
    bench::reportFrameTimes (state, frames, 16.0, "over_16ms");
}

void CatalogueFamilyChangeToPaintedFrame20k (benchmark::State& state)
{
    timeToPaintedFrame (state, [] (BrowserWindow& window, int n) { window.panel.setFamilyFilter (n % 2 == 0 ? "Keys" : "All"); });
}
BENCHMARK (CatalogueFamilyChangeToPaintedFrame20k)->Iterations (16)->UseManualTime()->Unit (benchmark::kMillisecond);

void CatalogueFavouriteToPaintedFrame20k (benchmark::State& state)
{
    timeToPaintedFrame (state,
                        [] (BrowserWindow& window, int)
                        {
                            hxv::ExpansionInstrument row;
                            row.id = "sfz:pack3:item1500";
                            window.panel.toggleFavorite (row);
                        });
}
BENCHMARK (CatalogueFavouriteToPaintedFrame20k)->Iterations (16)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
