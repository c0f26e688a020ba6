#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

// The cost of one 512-sample block of the live render while sixteen pads repeat at 1/64T, the
// busiest grid: the generator, its sort and the sample-accurate pad starts.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void BM_NoteRepeatBlock (benchmark::State& state)
{
    hxv::AudioEngine engine;
    engine.prepareToPlay (block, rate);
    engine.getPlayback().setBpm (120.0);
    engine.getSlots().ensureTrackSlot (0, true);
    engine.getPads().setPadDeckTrack (0);

    for (int pad = 0; pad < 16; ++pad)
    {
        auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 2000);
        for (int i = 0; i < sample->getNumSamples(); ++i)
            sample->setSample (0, i, 0.3f * std::sin (0.01f * (float) (i * (pad + 1))));
        engine.getPads().setPadSampleBuffer (0, pad, sample, 0, 0, "pad", -1);
    }

    engine.getPads().getNoteRepeat().setDivision (9);
    engine.getPlayback().play();
    engine.getPads().setNoteRepeatHeld (true);
    for (int pad = 0; pad < 16; ++pad)
        engine.getPads().triggerPad (pad, 1.0f, 0, false);

    juce::AudioBuffer<float> out (2, block);
    for (auto _ : state)
    {
        juce::AudioSourceChannelInfo info (&out, 0, block);
        engine.getNextAudioBlock (info);
        benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    }

    state.counters["blocks_per_second"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    engine.getPlayback().stop();
}
} // namespace

BENCHMARK (BM_NoteRepeatBlock)->Iterations (4000);
