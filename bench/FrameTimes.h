#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench
{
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
