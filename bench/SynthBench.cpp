#include "instruments/BuiltInSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

// Cost of one built-in synthesiser per 512-sample block at 48 kHz, as a fraction of one core, for
// every preset with 1, 8 and 16 held notes (pitched models sound at most 8 voices, the kits 12).
// Measured in thread CPU time per block: core_fraction is the fastest block (the cost without other
// work on a shared machine stretching it), core_fraction_median the typical one.
namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

constexpr double rate = 48000.0;
constexpr int block = 512;

/** One block from a cleared buffer, its thread time kept and given to the benchmark. */
void renderTimed (hxv::BuiltInSynth& synth, juce::AudioBuffer<float>& out, std::vector<double>& times,
                  benchmark::State& state)
{
    out.clear();
    const auto start = threadSeconds();
    synth.render (out, 0, out.getNumSamples());
    const auto elapsed = threadSeconds() - start;
    times.push_back (elapsed);
    state.SetIterationTime (elapsed);
    benchmark::DoNotOptimize (out.getReadPointer (0));
}

void BM_BuiltInSynthBlock (benchmark::State& state)
{
    const auto row = (int) state.range (0);
    const auto notes = (int) state.range (1);
    const auto& record = hxv::getBuiltInSynthPresetRecord (row);

    hxv::BuiltInSynth synth;
    synth.loadPreset (record.id, false);
    synth.prepareToPlay (rate, block);
    juce::AudioBuffer<float> out (2, block);
    const auto drums = record.voiceModel() == hxv::drumsModel;
    const int kitNotes[] = { 36, 38, 42, 46, 39, 41, 43, 45, 49, 51, 56, 54, 37, 75, 47, 57 };

    auto strike = [&]
    {
        for (int i = 0; i < notes; ++i)
            synth.noteOn (drums ? kitNotes[i % 16] : 48 + (i * 5) % 36, 0.8f);
    };

    strike();
    int blocks = 0;
    std::vector<double> times;
    times.reserve (1 << 16);

    for (auto _ : state)
    {
        // Drum hits and plucks decay; strike again every quarter second so the voices keep working.
        if (++blocks % 24 == 0 && (drums || record.voiceModel() == hxv::pluckModel))
            strike();

        renderTimed (synth, out, times, state);
    }

    state.SetLabel (record.id);
    state.counters["voices"] = synth.getActiveVoiceCount();
    const auto period = block / rate;
    std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
    state.counters["core_fraction_median"] = times[times.size() / 2] / period;
    state.counters["core_fraction"] = *std::min_element (times.begin(), times.end()) / period;
}

void presetsAndVoices (benchmark::internal::Benchmark* b)
{
    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
        for (const auto notes : { 1, 8, 16 })
            b->Args ({ row, notes });
}

BENCHMARK (BM_BuiltInSynthBlock)->Apply (presetsAndVoices)->UseManualTime()->MinTime (0.2);

/** One synthesiser playing the live benches' song alone: an 8-note chord struck on every beat (120
    BPM) and let go before the next, so released voices ring under new ones. One preset per run, so a
    model's cost is seen apart from which track the live benches give it. core_fraction_mean is the
    mean block, core_fraction the fastest. */
void BM_BuiltInSynthStruckEveryBeat (benchmark::State& state)
{
    const auto row = (int) state.range (0);
    const auto& record = hxv::getBuiltInSynthPresetRecord (row);
    constexpr juce::int64 beat = 24000;

    // The rows are listed before the preset table is built, so the kits are left out here.
    if (record.voiceModel() == hxv::drumsModel)
    {
        state.SkipWithError ("a kit plays no chords");
        return;
    }

    const auto key = [] (int v) { return 40 + (v * 5) % 36; };

    hxv::BuiltInSynth synth;
    synth.loadPreset (record.id, false);
    synth.prepareToPlay (rate, block);
    juce::AudioBuffer<float> out (2, block);
    juce::int64 first = 0;
    std::vector<double> times;
    times.reserve (1 << 16);

    for (auto _ : state)
    {
        const auto last = first + block - 1;

        if (first % beat == 0 || last / beat != first / beat)
            for (int v = 0; v < 8; ++v)
                synth.noteOn (key (v), 0.7f);

        if ((last % beat) >= beat * 11 / 12 && (first % beat) < beat * 11 / 12)
            for (int v = 0; v < 8; ++v)
                synth.noteOff (key (v));

        renderTimed (synth, out, times, state);
        first += block;
    }

    state.SetLabel (record.id);
    const auto period = block / rate;
    double sum = 0.0;
    for (const auto t : times)
        sum += t;
    state.counters["core_fraction_mean"] = sum / (double) times.size() / period;
    state.counters["core_fraction"] = *std::min_element (times.begin(), times.end()) / period;
}

BENCHMARK (BM_BuiltInSynthStruckEveryBeat)
    ->DenseRange (0, hxv::builtInSynthPresetCount - 1)
    ->UseManualTime()
    ->Iterations (6000);
} // namespace
