#include "instruments/SoundFontVoiceLoopsAvx512.h"

#include "instruments/SoundFontCurves.h"
#include "instruments/SoundFontLowpassGroups.h"
#include "instruments/SoundFontVoiceLoops.h"

#if ORVANE_SOUNDFONT_AVX512
 #if defined(__clang__)
  #include <immintrin.h>
 #else
  // GCC 12 warns about the undefined registers its own AVX-512 intrinsics start from.
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  #include <immintrin.h>
  #pragma GCC diagnostic pop
 #endif

 #define ORVANE_AVX512_FUNCTION __attribute__ ((target ("avx512f")))
 #define ORVANE_AVX512_INLINE __attribute__ ((target ("avx512f"), always_inline)) inline

namespace hxv::SoundFontVoiceLoops::Avx512
{
namespace
{
bool detect() noexcept
{
    __builtin_cpu_init(); // this may run before the constructors that would otherwise do it
    return __builtin_cpu_supports ("avx512f") != 0;
}

/** Eight voices' filters in the eight lanes of a register. */
struct OctetLowpass
{
    __m512d a0, b1, b2, z1, z2;
};

// The plain build's steps: y = s a0 + z1, z1 = (s a0 + s a0) + z2 - b1 y, z2 = s a0 - b2 y. Doubling is
// exact, so s a0 + s a0 is taken as 2 s a0: a multiplication, where the additions are the busier units.
ORVANE_AVX512_INLINE __m256 stepFrame (OctetLowpass& f, __m256 frame) noexcept
{
    const __m512d s = _mm512_cvtps_pd (frame);
    const __m512d sa0 = _mm512_mul_pd (s, f.a0);
    const __m512d y = _mm512_add_pd (sa0, f.z1);
    f.z1 = _mm512_sub_pd (_mm512_add_pd (_mm512_mul_pd (sa0, _mm512_set1_pd (2.0)), f.z2), _mm512_mul_pd (f.b1, y));
    f.z2 = _mm512_sub_pd (sa0, _mm512_mul_pd (f.b2, y));
    return _mm512_cvtpd_ps (y);
}

/** Rows become columns: eight voices' eight frames in, each frame's eight voices out, and back. */
ORVANE_AVX512_INLINE void transpose8 (__m256 (&r)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

ORVANE_AVX512_INLINE __m512d lanesOf (SoundFontLowpass* const* v, double SoundFontLowpass::*member) noexcept
{
    return _mm512_setr_pd (v[0]->*member, v[1]->*member, v[2]->*member, v[3]->*member, v[4]->*member,
                           v[5]->*member, v[6]->*member, v[7]->*member);
}

ORVANE_AVX512_INLINE void storeState (const __m512d state, SoundFontLowpass* const* f, double SoundFontLowpass::*member) noexcept
{
    alignas (64) double lanes[8];
    _mm512_store_pd (lanes, state);
    for (int lane = 0; lane < 8; ++lane)
        f[lane]->*member = lanes[lane];
}

/** octets × 8 voices in one loop, eight frames at a time: eight loads and one transpose put each frame of
    eight voices in one register, so the voices' recursions overlap instead of waiting on each other. */
template <int octets>
ORVANE_AVX512_FUNCTION void lowpassOctets (SoundFontLowpass* const* f, float* const* x, int frames) noexcept
{
    OctetLowpass octet[octets];
    for (int q = 0; q < octets; ++q)
    {
        const auto* v = f + 8 * q;
        octet[q] = { lanesOf (v, &SoundFontLowpass::a0), lanesOf (v, &SoundFontLowpass::b1),
                     lanesOf (v, &SoundFontLowpass::b2), lanesOf (v, &SoundFontLowpass::z1),
                     lanesOf (v, &SoundFontLowpass::z2) };
    }

    int i = 0;
    for (; i + 8 <= frames; i += 8)
    {
        // Each frame of every octet before the next frame, so the octets' recursions run side by side.
        __m256 r[octets][8];
        for (int q = 0; q < octets; ++q)
        {
            float* const* s = x + 8 * q;
            for (int lane = 0; lane < 8; ++lane)
                r[q][lane] = _mm256_loadu_ps (s[lane] + i);
            transpose8 (r[q]);
        }
        for (int frame = 0; frame < 8; ++frame)
            for (int q = 0; q < octets; ++q)
                r[q][frame] = stepFrame (octet[q], r[q][frame]);
        for (int q = 0; q < octets; ++q)
        {
            float* const* s = x + 8 * q;
            transpose8 (r[q]);
            for (int lane = 0; lane < 8; ++lane)
                _mm256_storeu_ps (s[lane] + i, r[q][lane]);
        }
    }
    for (; i < frames; ++i)
    {
        for (int q = 0; q < octets; ++q)
        {
            float* const* s = x + 8 * q;
            alignas (32) float out[8];
            _mm256_store_ps (out, stepFrame (octet[q], _mm256_setr_ps (s[0][i], s[1][i], s[2][i], s[3][i], s[4][i],
                                                                        s[5][i], s[6][i], s[7][i])));
            for (int lane = 0; lane < 8; ++lane)
                s[lane][i] = out[lane];
        }
    }

    for (int q = 0; q < octets; ++q)
    {
        storeState (octet[q].z1, f + 8 * q, &SoundFontLowpass::z1);
        storeState (octet[q].z2, f + 8 * q, &SoundFontLowpass::z2);
    }
}

// SoundFontCurves::exp2 lane by lane: the same clamp, truncations, table entry, series and power of two.
ORVANE_AVX512_INLINE __m512d exp2Lanes (__m512d octaves) noexcept
{
    using SoundFontCurves::exp2Steps;
    const __m512d x = _mm512_max_pd (_mm512_min_pd (octaves, _mm512_set1_pd (1000.0)), _mm512_set1_pd (-1000.0));
    __m512d whole = _mm512_cvtepi32_pd (_mm512_cvttpd_epi32 (x));
    whole = _mm512_mask_sub_pd (whole, _mm512_cmp_pd_mask (whole, x, _CMP_GT_OQ), whole, _mm512_set1_pd (1.0));
    const __m512d fraction = _mm512_sub_pd (x, whole);
    const __m256i truncated = _mm512_cvttpd_epi32 (_mm512_mul_pd (fraction, _mm512_set1_pd (exp2Steps)));
    const __m256i step = _mm256_min_epi32 (truncated, _mm256_set1_epi32 (exp2Steps - 1));
    // A step over 64 is exact, as a product with 1/64 or as a quotient.
    const __m512d stepOctaves = _mm512_mul_pd (_mm512_cvtepi32_pd (step), _mm512_set1_pd (1.0 / exp2Steps));
    const __m512d u = _mm512_mul_pd (_mm512_sub_pd (fraction, stepOctaves), _mm512_set1_pd (0.69314718055994531));
    __m512d series = _mm512_add_pd (_mm512_set1_pd (1.0 / 120), _mm512_mul_pd (u, _mm512_set1_pd (1.0 / 720)));
    series = _mm512_add_pd (_mm512_set1_pd (1.0 / 24), _mm512_mul_pd (u, series));
    series = _mm512_add_pd (_mm512_set1_pd (1.0 / 6), _mm512_mul_pd (u, series));
    series = _mm512_add_pd (_mm512_set1_pd (0.5), _mm512_mul_pd (u, series));
    series = _mm512_add_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (u, series));
    series = _mm512_add_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (u, series));
    const __m256i biased = _mm256_add_epi32 (_mm512_cvttpd_epi32 (whole), _mm256_set1_epi32 (1023));
    const __m512d powerOfTwo = _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_cvtepi32_epi64 (biased), 52));
    const __m512d entry = _mm512_i32gather_pd (step, SoundFontCurves::tables.exp2Fraction.data(), 8);
    return _mm512_mul_pd (_mm512_mul_pd (entry, series), powerOfTwo);
}

// SoundFontCurves::tan lane by lane, for 0 <= x.
ORVANE_AVX512_INLINE __m512d tanLanes (__m512d x) noexcept
{
    using SoundFontCurves::tanStep;
    const __m512d rounded = _mm512_add_pd (_mm512_div_pd (x, _mm512_set1_pd (tanStep)), _mm512_set1_pd (0.5));
    // A lane whose result goes unused may be out of range: the conversion then gives the lowest integer,
    // and the clamp keeps the look-up inside the table.
    const __m256i point = _mm256_min_epi32 (_mm256_max_epi32 (_mm512_cvttpd_epi32 (rounded), _mm256_setzero_si256()),
                                            _mm256_set1_epi32 (SoundFontCurves::tanSteps - 1));
    const __m512d b = _mm512_sub_pd (x, _mm512_mul_pd (_mm512_cvtepi32_pd (point), _mm512_set1_pd (tanStep)));
    const __m512d bb = _mm512_mul_pd (b, b);
    __m512d series = _mm512_add_pd (_mm512_set1_pd (2.0 / 15), _mm512_mul_pd (bb, _mm512_set1_pd (17.0 / 315)));
    series = _mm512_add_pd (_mm512_set1_pd (1.0 / 3), _mm512_mul_pd (bb, series));
    series = _mm512_add_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (bb, series));
    const __m512d tanB = _mm512_mul_pd (b, series);
    const __m512d tanA = _mm512_i32gather_pd (point, SoundFontCurves::tables.tanPoint.data(), 8);
    return _mm512_div_pd (_mm512_add_pd (tanA, tanB),
                          _mm512_sub_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (tanA, tanB)));
}
} // namespace

const bool available = detect();

ORVANE_AVX512_FUNCTION int readPlainRun (const float* pool, uint64_t phase, uint64_t step, float* destination,
                                         int frames) noexcept
{
    // The plain build's frames, sixteen at a time: with a step below 2 the sixteen frames and their right
    // neighbours lie within the 32 samples from the first frame's index, so two loads and two permutes
    // fetch them all, where one load a frame kept the loop waiting on its address arithmetic.
    __m512i phases0 = _mm512_setr_epi64 ((long long) phase, (long long) (phase + step), (long long) (phase + 2 * step),
                                         (long long) (phase + 3 * step), (long long) (phase + 4 * step),
                                         (long long) (phase + 5 * step), (long long) (phase + 6 * step),
                                         (long long) (phase + 7 * step));
    __m512i phases8 = _mm512_add_epi64 (phases0, _mm512_set1_epi64 ((long long) (8 * step)));
    const __m512i phaseStep = _mm512_set1_epi64 ((long long) (16 * step));
    const __m512i one = _mm512_set1_epi32 (1);
    const __m512 scale = _mm512_set1_ps (1.0f / 16777216.0f);

    int k = 0;
    for (; k + 16 <= frames; k += 16)
    {
        const auto first = (uint32_t) (phase >> 32);
        phase += 16 * step;
        const __m512 window0 = _mm512_loadu_ps (pool + first), window1 = _mm512_loadu_ps (pool + first + 16);
        // The phases' high halves are the indices, their low halves the weights' fractions.
        const __m512i indices = _mm512_inserti64x4 (_mm512_castsi256_si512 (_mm512_cvtepi64_epi32 (_mm512_srli_epi64 (phases0, 32))),
                                                    _mm512_cvtepi64_epi32 (_mm512_srli_epi64 (phases8, 32)), 1);
        const __m512i fractions = _mm512_inserti64x4 (_mm512_castsi256_si512 (_mm512_cvtepi64_epi32 (phases0)),
                                                      _mm512_cvtepi64_epi32 (phases8), 1);
        phases0 = _mm512_add_epi64 (phases0, phaseStep);
        phases8 = _mm512_add_epi64 (phases8, phaseStep);

        const __m512i offsets = _mm512_sub_epi32 (indices, _mm512_set1_epi32 ((int) first));
        const __m512 left = _mm512_permutex2var_ps (window0, offsets, window1);
        const __m512 right = _mm512_permutex2var_ps (window0, _mm512_add_epi32 (offsets, one), window1);
        const __m512 alpha = _mm512_mul_ps (_mm512_cvtepi32_ps (_mm512_srli_epi32 (fractions, 8)), scale);
        _mm512_storeu_ps (destination + k, _mm512_add_ps (left, _mm512_mul_ps (alpha, _mm512_sub_ps (right, left))));
    }
    return k;
}

ORVANE_AVX512_FUNCTION int lowpass (SoundFontLowpass* const* filters, float* const* samples, int voices, int frames) noexcept
{
    SoundFontLowpassGroups<8, 4> loops (filters, samples, voices);
    int width = 0;
    SoundFontLowpass* const* f = nullptr;
    float* const* x = nullptr;
    while (loops.next (width, f, x))
    {
        switch (width)
        {
            case 4: lowpassOctets<4> (f, x, frames); break;
            case 3: lowpassOctets<3> (f, x, frames); break;
            case 2: lowpassOctets<2> (f, x, frames); break;
            default: lowpassOctets<1> (f, x, frames); break;
        }
    }
    return voices;
}

ORVANE_AVX512_FUNCTION int lowpassCoefficients (const float* cents, const double* qInv, int count, float rate,
                                                LowpassCoefficients* coefficients) noexcept
{
    const __m512d one = _mm512_set1_pd (1.0);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m512d c = _mm512_cvtps_pd (_mm256_loadu_ps (cents + i));
        const __mmask8 closing = _mm512_cmp_pd_mask (c, _mm512_set1_pd (13500.0), _CMP_LE_OQ);
        // Open filters' lanes work out 0 cents, whose steps stay inside the tables, and are then set to 1.
        const __m512d octaves = _mm512_mul_pd (_mm512_maskz_mov_pd (closing, c), _mm512_set1_pd (1.0 / 1200.0));
        const __m512d hertz = _mm512_mul_pd (_mm512_set1_pd (8.176), exp2Lanes (octaves));
        const __m512d cutoff = _mm512_mask_div_pd (one, closing, hertz, _mm512_set1_pd ((double) rate));
        const __mmask8 active = _mm512_cmp_pd_mask (cutoff, _mm512_set1_pd (0.499), _CMP_LT_OQ);
        const __m512d k = tanLanes (_mm512_mul_pd (_mm512_set1_pd (juce::MathConstants<double>::pi), cutoff));

        const __m512d kq = _mm512_mul_pd (k, _mm512_loadu_pd (qInv + i)), kk = _mm512_mul_pd (k, k);
        const __m512d norm = _mm512_div_pd (one, _mm512_add_pd (_mm512_add_pd (one, kq), kk));
        const __m512d b1 = _mm512_mul_pd (_mm512_mul_pd (_mm512_set1_pd (2.0), _mm512_sub_pd (kk, one)), norm);
        const __m512d b2 = _mm512_mul_pd (_mm512_add_pd (_mm512_sub_pd (one, kq), kk), norm);
        alignas (64) double lanesA0[8], lanesB1[8], lanesB2[8];
        _mm512_store_pd (lanesA0, _mm512_maskz_mov_pd (active, _mm512_mul_pd (kk, norm)));
        _mm512_store_pd (lanesB1, _mm512_maskz_mov_pd (active, b1));
        _mm512_store_pd (lanesB2, _mm512_maskz_mov_pd (active, b2));
        for (int lane = 0; lane < 8; ++lane)
            coefficients[i + lane] = { lanesA0[lane], lanesB1[lane], lanesB2[lane], ((active >> lane) & 1) != 0 };
    }
    return i;
}

ORVANE_AVX512_FUNCTION int mix (const float* const* samples, const float* gainsLeft, const float* gainsRight, int voices,
                                int frames, float* interleaved) noexcept
{
    // The plain build's sums, sixteen frames to a register: each frame's voices are added one after another.
    constexpr int chunk = 32;
    const __m512i lowFrames = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i highFrames = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    int i = 0;
    for (; i + chunk <= frames; i += chunk)
    {
        __m512 left0 = _mm512_setzero_ps(), left1 = _mm512_setzero_ps();
        __m512 right0 = _mm512_setzero_ps(), right1 = _mm512_setzero_ps();
        for (int v = 0; v < voices; ++v)
        {
            const float* s = samples[v] + i;
            const __m512 gainLeft = _mm512_set1_ps (gainsLeft[v]), gainRight = _mm512_set1_ps (gainsRight[v]);
            const __m512 x0 = _mm512_loadu_ps (s), x1 = _mm512_loadu_ps (s + 16);
            left0 = _mm512_add_ps (left0, _mm512_mul_ps (x0, gainLeft));
            left1 = _mm512_add_ps (left1, _mm512_mul_ps (x1, gainLeft));
            right0 = _mm512_add_ps (right0, _mm512_mul_ps (x0, gainRight));
            right1 = _mm512_add_ps (right1, _mm512_mul_ps (x1, gainRight));
        }
        float* out = interleaved + 2 * i;
        _mm512_storeu_ps (out, _mm512_permutex2var_ps (left0, lowFrames, right0));
        _mm512_storeu_ps (out + 16, _mm512_permutex2var_ps (left0, highFrames, right0));
        _mm512_storeu_ps (out + 32, _mm512_permutex2var_ps (left1, lowFrames, right1));
        _mm512_storeu_ps (out + 48, _mm512_permutex2var_ps (left1, highFrames, right1));
    }
    return i;
}
} // namespace hxv::SoundFontVoiceLoops::Avx512

#else

namespace hxv::SoundFontVoiceLoops::Avx512
{
const bool available = false;
int readPlainRun (const float*, uint64_t, uint64_t, float*, int) noexcept { return 0; }
int lowpass (SoundFontLowpass* const*, float* const*, int, int) noexcept { return 0; }
int lowpassCoefficients (const float*, const double*, int, float, LowpassCoefficients*) noexcept { return 0; }
int mix (const float* const*, const float*, const float*, int, int, float*) noexcept { return 0; }
} // namespace hxv::SoundFontVoiceLoops::Avx512

#endif
