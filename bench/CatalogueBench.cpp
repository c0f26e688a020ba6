#include "app/AppLookAndFeel.h"
#include "library/InstrumentCatalog.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "FrameTimes.h"
#include "WindowServerWait.h"
#include "support/DisplayInput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// A catalogue of 20,000 pack items, as large libraries give: one search keystroke in a browser
// (listItems), one favourite or pin (setUserOverride, which also publishes the copy other threads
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
    testsupport::DisplayInput display;
    if (! display.isAvailable())
    {
        state.SkipWithError ("no display");
        return;
    }
    auto& field = window.panel.getSearchBox();
    display.click (field);
    for (int i = 0; i < 30000 && ! field.hasKeyboardFocus (false); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    if (! field.hasKeyboardFocus (false))
    {
        state.SkipWithError ("the click did not give the search box the keyboard");
        return;
    }

    const juce::String typed ("rhod");
    std::vector<double> frames;
    int n = 0, lost = 0;
    for (auto _ : state)
    {
        const int step = n++ % (2 * typed.length());
        const auto key = step < typed.length() ? juce::KeyPress (typed[step], {}, typed[step])
                                               : juce::KeyPress (juce::KeyPress::backspaceKey);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        bench::waitForServerToTakeLastFrame (*window.peer);
        const int searchesBefore = window.searches;
        const auto start = std::chrono::steady_clock::now();
        display.sendKey (key);
        const auto painted = [&] { return window.searches > searchesBefore && window.host.paints > window.paintsAtSearch; };
        while (! painted() && std::chrono::steady_clock::now() - start < std::chrono::seconds (30))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (! painted())
        {
            ++lost;
            continue;
        }
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    bench::reportFrameTimes (state, frames, 16.0, "over_16ms");
    state.counters["keys_without_a_frame"] = lost;
}
BENCHMARK (CatalogueSearchKeyToPaintedFrame20k)->Iterations (32)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
