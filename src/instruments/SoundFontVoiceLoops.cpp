/*
 * Does the sample work of a set of voices: reads each from the pool by linear interpolation,
 * low-passes them in place and sums them into interleaved stereo. Each stage gives the widest
 * loops the processor has the first go, takes the count they finished, and carries on from there
 * with narrower vectors and at last single frames or voices. Read positions and filter states
 * belong to the caller; they are loaded into locals, run through the block and written back at the
 * end, so consecutive blocks join up.
 */
#include "instruments/SoundFontVoiceLoops.h"

#include "instruments/SoundFontCurves.h"
#include "instruments/SoundFontVoiceLoopsAvx2.h"
#include "instruments/SoundFontVoiceLoopsAvx512.h"

#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ORVANE_SOUNDFONT_SSE2 1
#else
 #define ORVANE_SOUNDFONT_SSE2 0
#endif

namespace hxv::SoundFontVoiceLoops
{
namespace
{
constexpr double twoTo64 = 18446744073709551616.0;
constexpr float twoToMinus32 = 2.3283064365386963e-10f;

// Keeps the fraction's top 32 bits as a weight from 0 to 1; the very largest fractions round up to
// 1.0. The shifted value is below 2^32, so the signed conversion never sees a negative number.
inline float fractionAsFloat (uint64_t fraction) noexcept
{
    return (float) (int64_t) (fraction >> 32) * twoToMinus32;
}

// The right neighbour is passed in because at a loop's end it is not index + 1.
inline float lerp (const float* pool, uint32_t index, uint32_t partner, float alpha) noexcept
{
    const float a = pool[index];
    return a + alpha * (pool[partner] - a);
}

/** Four at a time where the registers allow. */
inline void readPlainRunInline (const float* pool, uint32_t poolSize, uint64_t phase, uint64_t step, float* destination,
                                int frames) noexcept
{
    // The wide loops first; the rest goes on from where they stopped.
    int k = readPlainRunWide (pool, poolSize, phase, step, destination, frames);
    // Moves on to frame k, the first one the wide loops left.
    phase += (uint64_t) k * step;
#if ORVANE_SOUNDFONT_SSE2
    // The fractions of four frames as 24-bit integers in one register, and each frame's two neighbouring
    // samples fetched with one 64-bit load.
    const auto low = (uint32_t) phase, lowStep = (uint32_t) step;
    // Only the low halves of the phases are kept here, and they wrap at 2^32. The carry is not
    // lost: the sample indices below come from the full 64-bit phase.
    __m128i fractions = _mm_setr_epi32 ((int) low, (int) (low + lowStep), (int) (low + 2 * lowStep), (int) (low + 3 * lowStep));
    const __m128i fractionStep = _mm_set1_epi32 ((int) (4 * lowStep));
    const __m128 scale = _mm_set1_ps (1.0f / 16777216.0f);
    for (; k + 4 <= frames; k += 4)
    {
        const float* s0 = pool + (uint32_t) (phase >> 32);
        const float* s1 = pool + (uint32_t) ((phase + step) >> 32);
        const float* s2 = pool + (uint32_t) ((phase + 2 * step) >> 32);
        const float* s3 = pool + (uint32_t) ((phase + 3 * step) >> 32);
        phase += 4 * step;

        // Gives s0[0], s0[1], s1[0], s1[1]. Each load also reads the sample after the index, so
        // the caller must keep index + 1 inside the pool.
        const __m128 pair01 = _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd ((const double*) s0)), (const __m64*) s1);
        const __m128 pair23 = _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd ((const double*) s2)), (const __m64*) s3);
        const __m128 left = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (3, 1, 3, 1));
        // Dropping 8 bits leaves 24, which a float holds exactly and which the signed conversion
        // sees as positive. A low half of 0x80000000 becomes 8388608, and times 2^-24 that is 0.5.
        const __m128 alpha = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (fractions, 8)), scale);
        fractions = _mm_add_epi32 (fractions, fractionStep);

        _mm_storeu_ps (destination + k, _mm_add_ps (left, _mm_mul_ps (alpha, _mm_sub_ps (right, left))));
    }
#endif
    // The last frames, up to three after the SSE2 loop, or all that the wide loops left where
    // there is no SSE2.
    for (; k < frames; ++k)
    {
        const auto index = (uint32_t) (phase >> 32);
        const float a = pool[index];
        destination[k] = a + (float) (uint32_t) phase * twoToMinus32 * (pool[index + 1] - a);
        phase += step;
    }
}

// One voice's filter alone: y = a0 s + z1, z1 = a1 s + z2 - b1 y, z2 = a0 s - b2 y.
inline void lowpassOne (SoundFontLowpass& f, float* x, int frames) noexcept
{
    const double a0 = f.a0, a1 = f.a1, b1 = f.b1, b2 = f.b2;
    double z1 = f.z1, z2 = f.z2;
    for (int i = 0; i < frames; ++i)
    {
        const float s = x[i];
        // y comes first, and z1 takes the old z2 before the next line replaces it. State and
        // arithmetic are double; only the output is rounded to float.
        const double y = s * a0 + z1;
        z1 = s * a1 + z2 - b1 * y;
        z2 = s * a0 - b2 * y;
        x[i] = (float) y;
    }
    f.z1 = z1;
    f.z2 = z2;
}

#if ORVANE_SOUNDFONT_SSE2
// Two voices' filters, the first in the low lane and the second in the high one.
struct PairLowpass
{
    __m128d a0, b1, b2, z1, z2;

    // The filter's step; a1 is 2 a0, so s a1 is s a0 + s a0, to the last bit.
    inline __m128d step (__m128d s) noexcept
    {
        const __m128d sa0 = _mm_mul_pd (s, a0);
        const __m128d y = _mm_add_pd (sa0, z1);
        z1 = _mm_sub_pd (_mm_add_pd (_mm_add_pd (sa0, sa0), z2), _mm_mul_pd (b1, y));
        z2 = _mm_sub_pd (sa0, _mm_mul_pd (b2, y));
        return y;
    }
};

struct SingleLowpass
{
    double a0, b1, b2, z1, z2;

    inline float step (float s) noexcept
    {
        const double sa0 = s * a0;
        const double y = sa0 + z1;
        // Adds in the same order as PairLowpass, so a voice gets the same steps in either place.
        z1 = (sa0 + sa0) + z2 - b1 * y;
        z2 = sa0 - b2 * y;
        return (float) y;
    }
};

/** Pairs of voices in the two lanes of a register, and optionally one more voice, in one loop, four
    frames at a time: two loads and two stores move four frames of a pair. */
template <int pairs, bool withSingle>
void lowpassSideBySide (SoundFontLowpass* const* f, float* const* x, int frames) noexcept
{
    PairLowpass pair[pairs];
    for (int q = 0; q < pairs; ++q)
    {
        const auto& lo = *f[2 * q];
        const auto& hi = *f[2 * q + 1];
        // _mm_set_pd takes the high lane first, hence hi before lo.
        pair[q] = { _mm_set_pd (hi.a0, lo.a0), _mm_set_pd (hi.b1, lo.b1), _mm_set_pd (hi.b2, lo.b2),
                    _mm_set_pd (hi.z1, lo.z1), _mm_set_pd (hi.z2, lo.z2) };
    }

    SingleLowpass single {};
    float* singleSamples = withSingle ? x[2 * pairs] : nullptr;
    if (withSingle)
    {
        const auto& s = *f[2 * pairs];
        single = { s.a0, s.b1, s.b2, s.z1, s.z2 };
    }

    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        for (int q = 0; q < pairs; ++q)
        {
            float* lo = x[2 * q] + i;
            float* hi = x[2 * q + 1] + i;
            const __m128 lo4 = _mm_loadu_ps (lo), hi4 = _mm_loadu_ps (hi);
            // Interleaves the two voices to lo0 hi0 lo1 hi1 and lo2 hi2 lo3 hi3. The conversion to
            // double takes the lower two floats, so movehl brings the second frame down. The four
            // steps must run in frame order, as each uses the state the one before left.
            const __m128 frames01 = _mm_unpacklo_ps (lo4, hi4), frames23 = _mm_unpackhi_ps (lo4, hi4);
            const __m128d y0 = pair[q].step (_mm_cvtps_pd (frames01));
            const __m128d y1 = pair[q].step (_mm_cvtps_pd (_mm_movehl_ps (frames01, frames01)));
            const __m128d y2 = pair[q].step (_mm_cvtps_pd (frames23));
            const __m128d y3 = pair[q].step (_mm_cvtps_pd (_mm_movehl_ps (frames23, frames23)));
            const __m128 out01 = _mm_movelh_ps (_mm_cvtpd_ps (y0), _mm_cvtpd_ps (y1));
            const __m128 out23 = _mm_movelh_ps (_mm_cvtpd_ps (y2), _mm_cvtpd_ps (y3));
            // The outputs are interleaved too: the even places go back to the first voice, the odd
            // ones to the second.
            _mm_storeu_ps (lo, _mm_shuffle_ps (out01, out23, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (hi, _mm_shuffle_ps (out01, out23, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        if (withSingle)
            for (int k = 0; k < 4; ++k)
                singleSamples[i + k] = single.step (singleSamples[i + k]);
    }

    for (; i < frames; ++i)
    {
        for (int q = 0; q < pairs; ++q)
        {
            float* lo = x[2 * q] + i;
            float* hi = x[2 * q + 1] + i;
            const __m128 out = _mm_cvtpd_ps (pair[q].step (_mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (lo), _mm_load_ss (hi)))));
            _mm_store_ss (lo, out);
            _mm_store_ss (hi, _mm_shuffle_ps (out, out, 1));
        }
        if (withSingle)
            singleSamples[i] = single.step (singleSamples[i]);
    }

    // The states reach the voices only here, so the same filter must not stand twice in one group:
    // the later write would replace the earlier.
    for (int q = 0; q < pairs; ++q)
    {
        double state[2];
        _mm_storeu_pd (state, pair[q].z1);
        f[2 * q]->z1 = state[0];
        f[2 * q + 1]->z1 = state[1];
        _mm_storeu_pd (state, pair[q].z2);
        f[2 * q]->z2 = state[0];
        f[2 * q + 1]->z2 = state[1];
    }
    if (withSingle)
    {
        f[2 * pairs]->z1 = single.z1;
        f[2 * pairs]->z2 = single.z2;
    }
}
#endif
} // namespace

void readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination, int frames) noexcept
{
    // A pool size of 0 fails the room test of the AVX-512 loop, which reads well past the run; the
    // other loops need no size.
    readPlainRunInline (pool, 0, phase, step, destination, frames);
}

int readAcrossEdges (const SampleSource& source, SoundFontReadPosition step, SoundFontReadPosition& position,
                     float* destination, int frames) noexcept
{
    const float* pool = source.pool;
    const bool looping = source.loopStart < source.loopEnd;
    const uint64_t shortStep = ((uint64_t) step.index << 32) | (step.fraction >> 32);
    // Below this index a frame can read index + 1 without meeting the sample's end, the loop's end
    // or the pool's last sample.
    uint32_t plainLimit = std::min (source.end, source.lastIndex);
    if (looping)
        plainLimit = std::min (plainLimit, source.loopEnd);

    auto p = position;
    // The loop includes both ends. With loopStart 100 and loopEnd 199 the length is 100, and index
    // 200 goes back to 100.
    const uint32_t restart = source.loopEnd + 1, loopLength = source.loopEnd - source.loopStart + 1;
    const double ratio = (double) step.index + (double) step.fraction / twoTo64;
    int i = 0;
    while (i < frames)
    {
        if (p.index < plainLimit)
        {
            // A run of frames that all stay below the limit reads from a 32.32 phase, which within 64
            // frames strays less than 2e-8 samples; the exact position then moves on by the whole run.
            const double room = (double) (plainLimit - p.index) - (double) p.fraction / twoTo64;
            // Rounding down keeps the run short of the limit. With the limit at 100, position 97.5
            // and ratio 1, room is 2.5 and the run is 2 frames. At 99.5 the fit rounds to 0, but
            // the current frame is still below the limit, so the run is at least 1 and the loop
            // moves on.
            const double fit = ratio > 0.0 ? std::min (room / ratio, (double) frames) : (double) frames;
            const int run = std::max (1, std::min (frames - i, (int) fit));
            readPlainRunInline (pool, source.lastIndex + 1, ((uint64_t) p.index << 32) | (p.fraction >> 32), shortStep,
                                destination + i, run);
            i += run;
            advanceBy (p, step, (uint32_t) run);

            if (looping && p.index >= restart)
                p.index -= loopLength;
            continue;
        }

        // The position is left at or past the end, so a further call from there writes nothing and
        // returns 0.
        if (p.index >= source.end)
            break;

        // On the loop's last sample the interpolation leads into its first, which closes the seam:
        // at 199.25 in a loop from 100 to 199, a quarter of sample 100 is mixed with three
        // quarters of sample 199.
        uint32_t partner = looping && p.index >= source.loopEnd ? source.loopStart : p.index + 1;
        if (partner > source.lastIndex)
            partner = p.index; // the pool's last sample has no right neighbour
        destination[i++] = lerp (pool, p.index, partner, fractionAsFloat (p.fraction));
        advanceBy (p, step, 1);
        if (looping && p.index >= restart)
            p.index -= loopLength;
    }

    position = p;
    return i;
}

void plainLowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                               LowpassCoefficients* coefficients) noexcept
{
    // Step by step over up to eight filters, so that the divisions of one filter's chain overlap those
    // of the others instead of each waiting on the one before.
    constexpr int batch = 8;
    for (int first = 0; first < count; first += batch)
    {
        const int n = std::min (batch, count - first);
        const float* c = cents + first;
        LowpassCoefficients* out = coefficients + first;
        double cutoff[batch], k[batch];

        // Above 13500 cents the cutoff is set to 1.0, which fails the 0.499 test below. The
        // division by the rate must skip it, or it would become a tiny cutoff and pass.
        for (int m = 0; m < n; ++m)
            cutoff[m] = c[m] <= 13500.0f ? 8.176 * SoundFontCurves::centsToRatio (c[m]) : 1.0;

        for (int m = 0; m < n; ++m)
            if (c[m] <= 13500.0f)
                cutoff[m] /= rate;

        // Open filters take 0, which keeps the tangent away from its pole at half the rate.
        for (int m = 0; m < n; ++m)
            k[m] = cutoff[m] < 0.499 ? SoundFontCurves::tan (juce::MathConstants<double>::pi * cutoff[m]) : 0.0;

        for (int m = 0; m < n; ++m)
        {
            out[m] = {};
            out[m].active = cutoff[m] < 0.499;
            if (out[m].active)
            {
                const double q = qInv[first + m], kk = k[m] * k[m];
                // The gain at zero frequency is 1 for any q. With k = 1 and q = 1, norm is 1/3, a0
                // and b2 are 1/3 and b1 is 0; the inputs' weights a0 + 2 a0 + a0 come to 4/3, and
                // so does 1 + b1 + b2.
                const double norm = 1.0 / (1.0 + k[m] * q + kk);
                out[m].a0 = kk * norm;
                out[m].b1 = 2.0 * (kk - 1.0) * norm;
                out[m].b2 = (1.0 - k[m] * q + kk) * norm;
            }
        }
    }
}

void lowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                          LowpassCoefficients* coefficients) noexcept
{
    const int k = Avx512::isAvailable() ? Avx512::lowpassCoefficients (cents, qInv, count, rate, coefficients) : 0;
    plainLowpassCoefficients (cents + k, qInv + k, count - k, rate, coefficients + k);
}

void lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept
{
    // Frames past maxFrames are not filtered, so a longer block has to be split by the caller.
    frames = std::min (frames, maxFrames);
    int k = Avx512::isAvailable() ? Avx512::lowpass (filters, samples, voices, frames)
            : Avx2::isAvailable() ? Avx2::lowpass (filters, samples, voices, frames)
                                  : 0;
#if ORVANE_SOUNDFONT_SSE2
    // As many voices in one loop as the registers hold: the more recursions run side by side, the less
    // each waits on its own previous output.
    for (; voices - k >= 9; k += 9)
        lowpassSideBySide<4, true> (filters + k, samples + k, frames);
    // Zero to eight voices are left: 21 voices go as 9, 9 and then a pair with a single. k does
    // not move in these cases, so each must return, or the loop at the end would filter its voices
    // a second time.
    switch (voices - k)
    {
        case 8: lowpassSideBySide<4, false> (filters + k, samples + k, frames); return;
        case 7: lowpassSideBySide<3, true> (filters + k, samples + k, frames); return;
        case 6: lowpassSideBySide<3, false> (filters + k, samples + k, frames); return;
        case 5: lowpassSideBySide<2, true> (filters + k, samples + k, frames); return;
        case 4: lowpassSideBySide<2, false> (filters + k, samples + k, frames); return;
        case 3: lowpassSideBySide<1, true> (filters + k, samples + k, frames); return;
        case 2: lowpassSideBySide<1, false> (filters + k, samples + k, frames); return;
        // One remaining voice goes to lowpassOne below; none falls through to the end.
        default: break;
    }
#endif
    for (; k < voices; ++k)
        lowpassOne (*filters[k], samples[k], frames);
}

ORVANE_VECTOR_CLONES
void mix (const float* const* samples, const float* gainsLeft, const float* gainsRight, int voices, int frames,
          float* interleaved) noexcept
{
    // Thirty-two frames at a time the voices are summed in registers, one voice after another, and each
    // frame is written once: vectors of eight that each build runs at its own width, with the same sums.
    using Floats = float __attribute__ ((vector_size (32)));
#if ! defined(__clang__)
    using Lanes = int __attribute__ ((vector_size (32)));
#endif
    constexpr int chunk = 32, vectors = chunk / 8;
    int i = Avx512::isAvailable() ? Avx512::mix (samples, gainsLeft, gainsRight, voices, frames, interleaved) : 0;
    for (; i + chunk <= frames; i += chunk)
    {
        // Starting from zero, no voices at all still write silence over the output.
        Floats left[vectors] {}, right[vectors] {};
        for (int v = 0; v < voices; ++v)
        {
            const float* s = samples[v] + i;
            const float l = gainsLeft[v], r = gainsRight[v];
            const Floats gainLeft { l, l, l, l, l, l, l, l }, gainRight { r, r, r, r, r, r, r, r };
            for (int q = 0; q < vectors; ++q)
            {
                Floats x;
                // The copy lets the samples start at any float, without the vector's 32-byte
                // alignment.
                std::memcpy (&x, s + 8 * q, sizeof (x));
                left[q] += x * gainLeft;
                right[q] += x * gainRight;
            }
        }
        for (int q = 0; q < vectors; ++q)
        {
#if defined(__clang__)
            // Places 0 to 7 pick from left and 8 to 15 from right, giving L0 R0 L1 R1 and so on;
            // high holds frames 4 to 7.
            const Floats low = __builtin_shufflevector (left[q], right[q], 0, 8, 1, 9, 2, 10, 3, 11);
            const Floats high = __builtin_shufflevector (left[q], right[q], 4, 12, 5, 13, 6, 14, 7, 15);
#else
            const Floats low = __builtin_shuffle (left[q], right[q], Lanes { 0, 8, 1, 9, 2, 10, 3, 11 });
            const Floats high = __builtin_shuffle (left[q], right[q], Lanes { 4, 12, 5, 13, 6, 14, 7, 15 });
#endif
            // A frame takes two floats: with i = 32 and q = 1, frames 40 to 47 fill floats 80 to
            // 95.
            std::memcpy (interleaved + 2 * (i + 8 * q), &low, sizeof (low));
            std::memcpy (interleaved + 2 * (i + 8 * q) + 8, &high, sizeof (high));
        }
    }

    // A block an event cut short ends in eights: one vector each, with the same sums.
    for (; i + 8 <= frames; i += 8)
    {
        Floats left {}, right {};
        for (int v = 0; v < voices; ++v)
        {
            const float l = gainsLeft[v], r = gainsRight[v];
            const Floats gainLeft { l, l, l, l, l, l, l, l }, gainRight { r, r, r, r, r, r, r, r };
            Floats x;
            std::memcpy (&x, samples[v] + i, sizeof (x));
            left += x * gainLeft;
            right += x * gainRight;
        }
#if defined(__clang__)
        const Floats low = __builtin_shufflevector (left, right, 0, 8, 1, 9, 2, 10, 3, 11);
        const Floats high = __builtin_shufflevector (left, right, 4, 12, 5, 13, 6, 14, 7, 15);
#else
        const Floats low = __builtin_shuffle (left, right, Lanes { 0, 8, 1, 9, 2, 10, 3, 11 });
        const Floats high = __builtin_shuffle (left, right, Lanes { 4, 12, 5, 13, 6, 14, 7, 15 });
#endif
        std::memcpy (interleaved + 2 * i, &low, sizeof (low));
        std::memcpy (interleaved + 2 * i + 8, &high, sizeof (high));
    }

    // Up to seven frames, summed in the same voice order as the vectors.
    for (; i < frames; ++i)
    {
        float left = 0.0f, right = 0.0f;
        for (int v = 0; v < voices; ++v)
        {
            left += samples[v][i] * gainsLeft[v];
            right += samples[v][i] * gainsRight[v];
        }
        interleaved[2 * i] = left;
        interleaved[2 * i + 1] = right;
    }
}
} // namespace hxv::SoundFontVoiceLoops
