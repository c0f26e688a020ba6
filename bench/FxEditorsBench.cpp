// Cost of the effect parameter panel's repaint with its response graph, which must stay under
// 2 ms per frame, and of building the graph when a value changes (off the paint path).

#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/mixer/FXParameterPanel.h"
#include "ui/mixer/FxResponseGraph.h"

#include <benchmark/benchmark.h>

namespace
{
const char* const types[] = { "clipper", "transient", "ms", "multiband", "eq", "compressor", "reverb",
                              "delay",   "saturation", "limiter", "chorus", "filter" };

void PanelRepaint (benchmark::State& state)
{
    FXParameterPanel panel;
    panel.setSize (1084, 140);
    panel.showModule (createDefaultFxModule (types[state.range (0)]));
    juce::Image image (juce::Image::RGB, 1084, 140, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }

    state.SetLabel (types[state.range (0)]);
}

void GraphBuild (benchmark::State& state)
{
    FxResponseGraph graph;
    const auto reader = [] (const juce::String&, float fallback) { return fallback; };

    for (auto _ : state)
    {
        graph.build (types[state.range (0)], "Unit", reader, { 10, 34, 235, 100 });
        benchmark::DoNotOptimize (graph.getTitle());
    }

    state.SetLabel (types[state.range (0)]);
}
} // namespace

BENCHMARK (PanelRepaint)->DenseRange (0, 11)->Unit (benchmark::kMicrosecond);
BENCHMARK (GraphBuild)->DenseRange (0, 11)->Unit (benchmark::kMicrosecond);
