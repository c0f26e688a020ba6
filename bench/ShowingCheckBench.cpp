#include "ui/window/ShowingCheck.h"

#include "FrameTimes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

// What a timer's "is it on screen?" costs in a real window: JUCE's isShowing() asks the display
// server whether the window is minimised on each call (a synchronous round trip), ShowingCheck
// only once a second. The component sits eight levels deep in a 1920 x 1080 window, as a meter or
// a scope does; the two ways alternate call by call, so both see the same server load.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=Showing
namespace
{
void ShowingCheckInWindow (benchmark::State& state)
{
    bench::PaintCountingHost host;
    host.setOpaque (true);
    host.setBounds (0, 0, 1920, 1080);
    std::vector<std::unique_ptr<juce::Component>> chain;
    juce::Component* parent = &host;

    for (int depth = 0; depth < 8; ++depth)
    {
        chain.push_back (std::make_unique<juce::Component>());
        chain.back()->setBounds (parent->getLocalBounds().reduced (4));
        parent->addAndMakeVisible (*chain.back());
        parent = chain.back().get();
    }

    bench::showOnDesktop (host);
    UI::ShowingCheck check;
    std::vector<double> plain, cached;
    bool all = true;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        all = parent->isShowing() && all;
        const auto plainMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        all = check.isShowing (*parent) && all;
        const auto cachedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        plain.push_back (plainMs);
        cached.push_back (cachedMs);
        state.SetIterationTime ((state.range (0) == 0 ? plainMs : cachedMs) / 1000.0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    host.removeFromDesktop();
    bench::reportFrameTimes (state, state.range (0) == 0 ? plain : cached, 1.0, "over_1ms");
    state.counters["showing"] = all ? 1 : 0;
}
BENCHMARK (ShowingCheckInWindow)->Arg (0)->Arg (1)->ArgName ("cached")->Iterations (2000)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace
