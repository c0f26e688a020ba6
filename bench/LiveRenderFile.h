#pragma once

#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace bench
{
/** Renders `blocks` live blocks of 512 samples of the engine's song (already playing) and writes
    them as raw 32-bit floats, left then right per block, to $ORVANE_BENCH_RENDER_DIR/<name>.f32, so
    that the renders of two builds can be compared byte for byte. beforeBlock, when set, is called
    with the block's number first. Skips the benchmark when the folder is not set. */
void writeLiveRender (benchmark::State& state, hxv::AudioEngine& engine, int blocks, const juce::String& name,
                      const std::function<void (int)>& beforeBlock = {});
} // namespace bench
