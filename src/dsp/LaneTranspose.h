#pragma once

#include <cstring>

// Lanes turned into rows and back: moves alone, so every value keeps its bits.
namespace hxv::lanes
{
using Four = float __attribute__ ((vector_size (16)));
using Eight = float __attribute__ ((vector_size (32)));

/** Four lanes of four, rows to columns. */
__attribute__ ((always_inline)) inline void transposeFour (Four& a, Four& b, Four& c, Four& d) noexcept
{
    const auto ab0 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const auto cd0 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
}

/** Eight lanes of eight, rows to columns: afterwards r[j] holds element j of every row. */
__attribute__ ((always_inline)) inline void transposeEight (Eight (&r)[8]) noexcept
{
    Eight t[8], s[8];

    for (int k = 0; k < 4; ++k)
    {
        t[2 * k] = __builtin_shufflevector (r[2 * k], r[2 * k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * k + 1] = __builtin_shufflevector (r[2 * k], r[2 * k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }

    for (int k = 0; k < 2; ++k)
    {
        s[4 * k] = __builtin_shufflevector (t[4 * k], t[4 * k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        s[4 * k + 1] = __builtin_shufflevector (t[4 * k], t[4 * k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        s[4 * k + 2] = __builtin_shufflevector (t[4 * k + 1], t[4 * k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        s[4 * k + 3] = __builtin_shufflevector (t[4 * k + 1], t[4 * k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }

    for (int j = 0; j < 4; ++j)
    {
        r[j] = __builtin_shufflevector (s[j], s[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[j + 4] = __builtin_shufflevector (s[j], s[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/** out[j * outStride + k] = in[k * inStride + j] for an 8 x 8 block of floats: voices in lanes turned
    into runs of samples, or back. */
__attribute__ ((always_inline)) inline void transposeEight (const float* in, int inStride, float* out,
                                                           int outStride) noexcept
{
    Eight r[8];

    for (int k = 0; k < 8; ++k)
        std::memcpy (&r[k], in + k * inStride, sizeof (Eight));

    transposeEight (r);

    for (int j = 0; j < 8; ++j)
        std::memcpy (out + j * outStride, &r[j], sizeof (Eight));
}
} // namespace hxv::lanes
