#pragma once

#include "instruments/SoundFontSynth.h"
#include "instruments/SoundFontVoiceLoopsAvx2.h"
#include "instruments/SoundFontVoiceLoopsAvx512.h"

#include <algorithm>
#include <cstdint>

namespace hxv
{
/** The per-sample work of the SoundFont voices, one control block (at most maxFrames frames) at a time.
    The loops hold no per-voice decisions, and the low-passes of several voices run side by side: alone,
    each would wait on its own previous output. The control-rate work stays in SoundFontSynth, but for the
    low-passes' coefficients, which many voices need at once when their cutoffs move. */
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

/** p += n × step, exactly: the product of n and the 64-bit fraction in 128 bits (or in 32-bit halves). */
inline void advanceBy (SoundFontReadPosition& p, SoundFontReadPosition step, uint32_t n) noexcept
{
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = (unsigned __int128) step.fraction * n;
    const unsigned __int128 sum = (unsigned __int128) p.fraction + (uint64_t) product;
    p.fraction = (uint64_t) sum;
    p.index += step.index * n + (uint32_t) (product >> 64) + (uint32_t) (sum >> 64);
#else
    const uint64_t low = (step.fraction & 0xFFFFFFFFu) * n, high = (step.fraction >> 32) * n;
    const uint64_t lowSum = (p.fraction & 0xFFFFFFFFu) + (low & 0xFFFFFFFFu);
    const uint64_t highSum = (p.fraction >> 32) + (high & 0xFFFFFFFFu) + (low >> 32) + (lowSum >> 32);
    p.fraction = (highSum << 32) | (lowSum & 0xFFFFFFFFu);
    p.index += step.index * n + (uint32_t) (high >> 32) + (uint32_t) (highSum >> 32);
#endif
}

/** Frames that read index and index + 1 from a 32.32 phase, with nothing in the way. */
void readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination, int frames) noexcept;

/** readInterpolated for a block that meets a loop's end, the sample's end or the pool's edge. */
int readAcrossEdges (const SampleSource& source, SoundFontReadPosition step, SoundFontReadPosition& position,
                     float* destination, int frames) noexcept;

/** The index below which a frame reads index and index + 1, with no loop, end or pool edge near. */
inline uint32_t plainLimitOf (const SampleSource& source) noexcept
{
    uint32_t plainLimit = source.end < source.lastIndex ? source.end : source.lastIndex;
    if (source.loopStart < source.loopEnd && source.loopEnd < plainLimit)
        plainLimit = source.loopEnd;
    return plainLimit;
}

/** The frames from the start of such a run that the wide loops write: sixteen at a time where the
    processor has AVX-512, the step is below 2 and the pool has the room past the run that their windows
    read, then eight at a time with AVX2. Returns how many it wrote. */
inline int readPlainRunWide (const float* pool, uint32_t poolSize, uint64_t phase, uint64_t step, float* destination,
                             int frames) noexcept
{
    int k = 0;
    // The last frame's index is at most (phase >> 32) + (frames step >> 32) + 1; a window reads 31 past it.
    if (step < ((uint64_t) 2 << 32) && frames >= 16 && Avx512::isAvailable()
        && (phase >> 32) + (((uint64_t) frames * step) >> 32) + 33 <= poolSize)
        k = Avx512::readPlainRun (pool, phase, step, destination, frames);
    if (k < frames && Avx2::isAvailable())
        k += Avx2::readPlainRun (pool, phase + (uint64_t) k * step, step, destination + k, frames - k);
    return k;
}

/** A block that stays below the plain limit, read as one run: most blocks are, found without a division,
    and goes straight to the wide loops. False, with nothing read, where the block meets the limit. */
inline bool readBelowPlainLimit (const float* pool, uint32_t poolSize, uint32_t plainLimit, SoundFontReadPosition step,
                                 SoundFontReadPosition& position, float* destination, int frames) noexcept
{
    if (position.index >= plainLimit || frames <= 0)
        return false;
    auto last = position;
    advanceBy (last, step, (uint32_t) frames);
    if (last.index >= plainLimit)
        return false;

    const uint64_t phase = ((uint64_t) position.index << 32) | (position.fraction >> 32);
    const uint64_t shortStep = ((uint64_t) step.index << 32) | (step.fraction >> 32);
    position = last;
    if (const int done = readPlainRunWide (pool, poolSize, phase, shortStep, destination, frames); done < frames)
        readPlainRun (pool, phase + (uint64_t) done * shortStep, shortStep, destination + done, frames - done);
    return true;
}

/** Linear interpolation at the read position, which advances by step per frame and moves back by the
    loop's length once it passes the loop's end. Stops at the sample's end; returns the frames written. */
inline int readInterpolated (const SampleSource& source, SoundFontReadPosition step, SoundFontReadPosition& position,
                             float* destination, int frames) noexcept
{
    const uint32_t poolSize = source.pool != nullptr ? source.lastIndex + 1 : 0;
    if (readBelowPlainLimit (source.pool, poolSize, plainLimitOf (source), step, position, destination, frames))
        return frames;
    return readAcrossEdges (source, step, position, destination, frames);
}

/** Asks the cache for the samples the next frames from the read position will read. Between two control
    blocks of a voice every other voice reads its own part of a large pool, so without this each block
    would start by waiting for memory. */
inline void prefetchNext (const float* pool, uint32_t end, SoundFontReadPosition step, SoundFontReadPosition position,
                          int frames) noexcept
{
    constexpr uint32_t lineFloats = 16, maxFloats = 256;
    if (position.index >= end || frames <= 0)
        return;
    // frames steps and the right neighbour ahead, from the step's whole samples and its fraction's top bits.
    const uint64_t span = (uint64_t) step.index * (uint64_t) frames + (((step.fraction >> 32) * (uint64_t) frames) >> 32) + 2;
    const auto last = (uint32_t) std::min<uint64_t> (end, (uint64_t) position.index + std::min<uint64_t> (span, maxFloats));
    for (uint32_t i = position.index; i <= last; i += lineFloats)
        __builtin_prefetch (pool + i);
    __builtin_prefetch (pool + last);
}

/** A low-pass's coefficients for a cutoff (a1 is 2 a0). The filter is open (inactive, and the
    coefficients 0) from 13500 cents, or where the cutoff reaches 0.499 of the rate. */
struct LowpassCoefficients
{
    double a0, b1, b2; // no initialisers: a scratch array of these is filled, never cleared
    bool active;
};

/** The coefficients for count cutoffs in cents, each with its filter's qInv, in the plain build's steps. */
void plainLowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                               LowpassCoefficients* coefficients) noexcept;

/** plainLowpassCoefficients, eight at a time in AVX-512 lanes where the processor has it: the same bits. */
void lowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                          LowpassCoefficients* coefficients) noexcept;

/** The voices' low-passes, each in place over the same frames of its samples. */
void lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept;

/** Writes the sum of the voices' samples, each with its left and right gain and added in the order given,
    as interleaved stereo frames. */
void mix (const float* const* samples, const float* gainsLeft, const float* gainsRight, int voices, int frames,
          float* interleaved) noexcept;
} // namespace SoundFontVoiceLoops
} // namespace hxv
