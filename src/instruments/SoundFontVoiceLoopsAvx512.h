#pragma once

#include "instruments/SoundFontSynth.h"

#include <cstdint>

/*  The SoundFont sample reads (sixteen frames at a time), low-passes (eight voices to a register), their
    coefficients and the voices' sum built for AVX-512, chosen at run time where the processor has it.
    The file is compiled without fused multiply-adds, so the steps stay the plain build's additions,
    multiplications, divisions and conversions and give the same results to the last bit. */
#if defined(__GNUC__) && defined(__x86_64__)
 #define ORVANE_SOUNDFONT_AVX512 1
#else
 #define ORVANE_SOUNDFONT_AVX512 0
#endif

namespace hxv::SoundFontVoiceLoops
{
struct LowpassCoefficients;
}

namespace hxv::SoundFontVoiceLoops::Avx512
{
/** True where the processor and the system run AVX-512F; worked out once when the program starts. */
extern const bool available;
inline bool isAvailable() noexcept { return available; }

/** The whole sixteens of a run of frames that read index and index + 1 from a 32.32 phase whose step is
    below 2, with the plain build's weights; returns how many frames it wrote. It reads the pool up to 31
    samples past the index of the last frame it writes, which the caller keeps within the pool. */
int readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination, int frames) noexcept;

/** The voices' low-passes, eight to a register; returns how many it ran (all of them). */
int lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept;

/** The low-passes' coefficients for the whole eights of the cutoffs, each lane in the plain build's steps;
    returns how many it worked out. */
int lowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                         LowpassCoefficients* coefficients) noexcept;

/** The whole 32-frame chunks of the voices' sum, as the plain build's mix writes them; returns how many
    frames it wrote. */
int mix (const float* const* samples, const float* gainsLeft, const float* gainsRight, int voices, int frames,
         float* interleaved) noexcept;
} // namespace hxv::SoundFontVoiceLoops::Avx512
