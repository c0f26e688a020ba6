#include "instruments/SoundFontVoiceLoopsAvx2.h"

#include "instruments/SoundFontLowpassGroups.h"
#include "instruments/SoundFontVoiceLoops.h"

#if ORVANE_SOUNDFONT_AVX2
 #include <immintrin.h>

 #define ORVANE_AVX2_FUNCTION __attribute__ ((target ("avx2")))
 #define ORVANE_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline

namespace hxv::SoundFontVoiceLoops::Avx2
{
namespace
{
bool detect() noexcept
{
    __builtin_cpu_init(); // this may run before the constructors that would otherwise do it
    return __builtin_cpu_supports ("avx2") != 0;
}

/** Four voices' filters in the four lanes of a register. */
struct QuadLowpass
{
    __m256d a0, b1, b2, z1, z2;
};

// y = s a0 + z1, z1 = (s a0 + s a0) + z2 - b1 y, z2 = s a0 - b2 y: the plain build's steps, where
// s a0 + s a0 is s a1 to the last bit. Doubling is exact, so it is taken as 2 s a0: a multiplication,
// where the additions are the busier units.
ORVANE_AVX2_INLINE __m256d step (QuadLowpass& f, __m256d s) noexcept
{
    const __m256d sa0 = _mm256_mul_pd (s, f.a0);
    const __m256d y = _mm256_add_pd (sa0, f.z1);
    f.z1 = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (sa0, _mm256_set1_pd (2.0)), f.z2), _mm256_mul_pd (f.b1, y));
    f.z2 = _mm256_sub_pd (sa0, _mm256_mul_pd (f.b2, y));
    return y;
}

ORVANE_AVX2_INLINE __m128 stepFrame (QuadLowpass& f, __m128 frame) noexcept
{
    return _mm256_cvtpd_ps (step (f, _mm256_cvtps_pd (frame)));
}

ORVANE_AVX2_INLINE void storeState (const __m256d state, SoundFontLowpass* const* f, double SoundFontLowpass::*member) noexcept
{
    alignas (32) double lanes[4];
    _mm256_store_pd (lanes, state);
    for (int lane = 0; lane < 4; ++lane)
        f[lane]->*member = lanes[lane];
}

/** quads × 4 voices in one loop, four frames at a time: four loads, one transpose and each frame of the
    four voices in one register, so the voices' recursions overlap instead of waiting on each other. */
template <int quads>
ORVANE_AVX2_FUNCTION void lowpassQuads (SoundFontLowpass* const* f, float* const* x, int frames) noexcept
{
    QuadLowpass quad[quads];
    for (int q = 0; q < quads; ++q)
    {
        const auto* v = f + 4 * q;
        quad[q].a0 = _mm256_setr_pd (v[0]->a0, v[1]->a0, v[2]->a0, v[3]->a0);
        quad[q].b1 = _mm256_setr_pd (v[0]->b1, v[1]->b1, v[2]->b1, v[3]->b1);
        quad[q].b2 = _mm256_setr_pd (v[0]->b2, v[1]->b2, v[2]->b2, v[3]->b2);
        quad[q].z1 = _mm256_setr_pd (v[0]->z1, v[1]->z1, v[2]->z1, v[3]->z1);
        quad[q].z2 = _mm256_setr_pd (v[0]->z2, v[1]->z2, v[2]->z2, v[3]->z2);
    }

    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        for (int q = 0; q < quads; ++q)
        {
            float* const* s = x + 4 * q;
            __m128 r0 = _mm_loadu_ps (s[0] + i), r1 = _mm_loadu_ps (s[1] + i);
            __m128 r2 = _mm_loadu_ps (s[2] + i), r3 = _mm_loadu_ps (s[3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            r0 = stepFrame (quad[q], r0);
            r1 = stepFrame (quad[q], r1);
            r2 = stepFrame (quad[q], r2);
            r3 = stepFrame (quad[q], r3);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (s[0] + i, r0);
            _mm_storeu_ps (s[1] + i, r1);
            _mm_storeu_ps (s[2] + i, r2);
            _mm_storeu_ps (s[3] + i, r3);
        }
    }

    for (; i < frames; ++i)
    {
        for (int q = 0; q < quads; ++q)
        {
            float* const* s = x + 4 * q;
            alignas (16) float out[4];
            _mm_store_ps (out, stepFrame (quad[q], _mm_setr_ps (s[0][i], s[1][i], s[2][i], s[3][i])));
            for (int lane = 0; lane < 4; ++lane)
                s[lane][i] = out[lane];
        }
    }

    for (int q = 0; q < quads; ++q)
    {
        storeState (quad[q].z1, f + 4 * q, &SoundFontLowpass::z1);
        storeState (quad[q].z2, f + 4 * q, &SoundFontLowpass::z2);
    }
}

} // namespace

const bool available = detect();

ORVANE_AVX2_INLINE __m128 pairsAt (const float* pool, uint64_t phase, uint64_t step) noexcept
{
    // Two frames' neighbouring samples, one 64-bit load each.
    const float* s0 = pool + (uint32_t) (phase >> 32);
    const float* s1 = pool + (uint32_t) ((phase + step) >> 32);
    return _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd ((const double*) s0)), (const __m64*) s1);
}

ORVANE_AVX2_FUNCTION int readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination,
                                       int frames) noexcept
{
    // The plain build's weights: the low halves of the phases as 24-bit integers, scaled.
    const auto low = (uint32_t) phase, lowStep = (uint32_t) step;
    __m256i fractions = _mm256_setr_epi32 ((int) low, (int) (low + lowStep), (int) (low + 2 * lowStep),
                                           (int) (low + 3 * lowStep), (int) (low + 4 * lowStep),
                                           (int) (low + 5 * lowStep), (int) (low + 6 * lowStep),
                                           (int) (low + 7 * lowStep));
    const __m256i fractionStep = _mm256_set1_epi32 ((int) (8 * lowStep));
    const __m256 scale = _mm256_set1_ps (1.0f / 16777216.0f);

    int k = 0;
    for (; k + 8 <= frames; k += 8)
    {
        // Frames 0 1 | 4 5 and 2 3 | 6 7 as (left, right) pairs; the shuffles give each half's frames in order.
        const __m256 pairs01 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsAt (pool, phase, step)),
                                                     pairsAt (pool, phase + 4 * step, step), 1);
        const __m256 pairs23 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsAt (pool, phase + 2 * step, step)),
                                                     pairsAt (pool, phase + 6 * step, step), 1);
        phase += 8 * step;
        const __m256 left = _mm256_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 right = _mm256_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m256 alpha = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (fractions, 8)), scale);
        fractions = _mm256_add_epi32 (fractions, fractionStep);
        _mm256_storeu_ps (destination + k, _mm256_add_ps (left, _mm256_mul_ps (alpha, _mm256_sub_ps (right, left))));
    }

    return k;
}

ORVANE_AVX2_FUNCTION int lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept
{
    SoundFontLowpassGroups<4, 6> loops (filters, samples, voices);
    int width = 0;
    SoundFontLowpass* const* f = nullptr;
    float* const* x = nullptr;
    while (loops.next (width, f, x))
    {
        switch (width)
        {
            case 6: lowpassQuads<6> (f, x, frames); break;
            case 5: lowpassQuads<5> (f, x, frames); break;
            case 4: lowpassQuads<4> (f, x, frames); break;
            case 3: lowpassQuads<3> (f, x, frames); break;
            case 2: lowpassQuads<2> (f, x, frames); break;
            default: lowpassQuads<1> (f, x, frames); break;
        }
    }
    return voices;
}
} // namespace hxv::SoundFontVoiceLoops::Avx2

#else

namespace hxv::SoundFontVoiceLoops::Avx2
{
const bool available = false;
int lowpass (SoundFontLowpass* const*, float* const*, int, int) noexcept { return 0; }
int readPlainRun (const float*, uint64_t, uint64_t, float*, int) noexcept { return 0; }
} // namespace hxv::SoundFontVoiceLoops::Avx2

#endif
