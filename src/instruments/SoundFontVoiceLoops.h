#pragma once

#include "instruments/SoundFontSynth.h"

#include <cstdint>

namespace hxv
{
/** The per-sample work of the SoundFont voices, one control block (at most maxFrames frames) at a time.
    The loops hold no per-voice decisions, and the low-passes of several voices run side by side: alone,
    each would wait on its own previous output. The control-rate work stays in SoundFontSynth. */
namespace SoundFontVoiceLoops
{
constexpr int maxFrames = 64;

/** Where a voice reads: the pool, the end of its sample and its loop (looping only when
    loopStart < loopEnd). */
struct SampleSource
{
    const float* pool = nullptr;
    uint32_t lastIndex = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0, loopEnd = 0;
};

/** The read position's advance per frame for a pitch ratio (source samples per output sample). */
inline SoundFontReadPosition stepFor (double ratio) noexcept
{
    ratio = ratio > 0.0 ? (ratio < 65536.0 ? ratio : 65536.0) : 0.0;
    SoundFontReadPosition step;
    step.index = (uint32_t) ratio;
    step.fraction = (uint64_t) ((ratio - (double) step.index) * 18446744073709551616.0); // × 2^64
    return step;
}

/** Linear interpolation at the read position, which advances by step per frame and moves back by the
    loop's length once it passes the loop's end. Stops at the sample's end; returns the frames written. */
int readInterpolated (const SampleSource& source, SoundFontReadPosition step, SoundFontReadPosition& position,
                      float* destination, int frames) noexcept;

/** Asks the cache for the samples the next frames from the read position will read. Between two control
    blocks of a voice every other voice reads its own part of a large pool, so without this each block
    would start by waiting for memory. */
void prefetchNext (const SampleSource& source, double ratio, SoundFontReadPosition position, int frames) noexcept;

/** The voices' low-passes, each in place over the same frames of its samples. */
void lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept;

/** Writes the sum of the voices' samples, each with its left and right gain and added in the order given,
    as interleaved stereo frames. */
void mix (const float* const* samples, const float* gainsLeft, const float* gainsRight, int voices, int frames,
          float* interleaved) noexcept;
} // namespace SoundFontVoiceLoops
} // namespace hxv
