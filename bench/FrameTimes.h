#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench
{
/** A window's content that counts the frames its peer paints, so a step whose paint the window
    deferred is painted before it is timed. */
struct PaintCountingHost : juce::Component
{
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Puts the component on the desktop and runs the message loop until the display server, which
    maps the window a little later, shows it. Returns its peer. */
inline juce::ComponentPeer* showOnDesktop (juce::Component& host)
{
    host.addToDesktop (0);
    host.setVisible (true);
    auto* peer = host.getPeer();
    for (int i = 0; i < 3000 && ! host.isShowing(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    return peer;
}

/** Sets mean_ms, p99_ms and, under overName, how many of the frames took longer than budgetMs. */
inline void reportFrameTimes (benchmark::State& state, std::vector<double> frames, double budgetMs, const std::string& overName)
{
    if (frames.empty())
        return;
    std::sort (frames.begin(), frames.end());
    double mean = 0.0;
    for (auto f : frames)
        mean += f;
    state.counters["mean_ms"] = mean / (double) frames.size();
    state.counters["p99_ms"] = frames[std::min (frames.size() - 1, (size_t) ((double) frames.size() * 0.99))];
    state.counters[overName] = (double) std::count_if (frames.begin(), frames.end(), [budgetMs] (double f) { return f > budgetMs; });
}
} // namespace bench
