#pragma once

#include "instruments/SoundFontSynth.h"

#include <cstdint>

/*  The SoundFont voice loops again, built for AVX2 and chosen at run time where the processor has it.
    The steps are the same additions, multiplications and conversions as the plain build's (AVX2 brings
    no fused multiply-add), only twice as wide, so both give the same samples to the last bit. */
#if defined(__GNUC__) && defined(__x86_64__)
 #define ORVANE_SOUNDFONT_AVX2 1
#else
 #define ORVANE_SOUNDFONT_AVX2 0
#endif

namespace hxv::SoundFontVoiceLoops::Avx2
{
/** True where the processor runs AVX2; worked out once when the program starts. */
extern const bool available;
inline bool isAvailable() noexcept { return available; }

/** The whole eights of a run of frames that read index and index + 1 from a 32.32 phase, with the plain
    build's weights; returns how many frames it wrote. */
int readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination, int frames) noexcept;

/** The voices' low-passes, four to a register; returns how many it ran (all of them). */
int lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept;
} // namespace hxv::SoundFontVoiceLoops::Avx2
