/*
 * Builds an SFZ text once per size and times only its parsing, reporting regions as items so that
 * the rates for 20000 and 200000 can be compared directly.
 */
#include "instruments/SfzParser.h"

#include <benchmark/benchmark.h>

// Parsing a large SFZ file: the time per region should stay flat as the region count grows.
namespace
{
// Values wrap to stay in range: region 127 gets Piano 39.wav, key 127 and lovel 27, always below
// hivel.
juce::String sfzOfRegions (int count)
{
    juce::MemoryOutputStream text;
    text << "<control> default_path=Samples/\n<group> ampeg_release=0.5\n";

    for (int i = 0; i < count; ++i)
        text << "<region> sample=Piano " << (i % 88) << ".wav key=" << (i % 128) << " lovel=" << (i % 100)
             << " hivel=127 // layer\n";

    return text.toString();
}

void BM_SfzParseRegions (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto text = sfzOfRegions (count);

    for (auto _ : state)
    {
        // A fresh definition each pass keeps earlier regions from piling up.
        hxv::SfzDefinition definition;
        juce::String error;
        benchmark::DoNotOptimize (hxv::SfzParser::parseText (error, text, juce::File ("/sfz"), definition));
    }

    state.SetItemsProcessed (state.iterations() * count);
}
} // namespace

BENCHMARK (BM_SfzParseRegions)->Arg (20000)->Arg (200000)->Unit (benchmark::kMillisecond)->Iterations (2);
