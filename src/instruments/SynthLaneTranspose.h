#pragma once

#include <cstring>

namespace hxv::synthlanes
{
/** out[j * outStride + k] = in[k * inStride + j] for an 8 x 8 block of floats: voices in lanes turned
    into runs of samples, or back. Moves alone, so every value keeps its bits. */
__attribute__ ((always_inline)) inline void transposeEight (const float* in, int inStride, float* out,
                                                           int outStride) noexcept
{
    using Eight = float __attribute__ ((vector_size (32)));
    Eight r[8], t[8], s[8];

    for (int k = 0; k < 8; ++k)
        std::memcpy (&r[k], in + k * inStride, sizeof (Eight));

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
        const Eight low = __builtin_shufflevector (s[j], s[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        const Eight high = __builtin_shufflevector (s[j], s[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        std::memcpy (out + j * outStride, &low, sizeof (Eight));
        std::memcpy (out + (j + 4) * outStride, &high, sizeof (Eight));
    }
}
} // namespace hxv::synthlanes
