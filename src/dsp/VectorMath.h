#pragma once

#include <cstdint>
#include <cstring>

/*  Marks a function whose loops run on vectors to be built twice, for AVX2 and for plain x86-64,
    with the copy chosen once when the program loads. AVX2 doubles the width of the float and
    integer steps; it brings no fused multiply-add, so both copies compute the same samples.
    Elsewhere (other compilers, processors or loaders) the mark is empty and the plain build runs,
    and so under ThreadSanitizer, whose runtime is not up yet when the loader picks the copy. */
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define ORVANE_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ORVANE_VECTOR_CLONES
#endif

namespace Audio
{
/** Bit-level steps for loops that the compiler should run on vectors. A float operation under a
    condition keeps it from doing so; a choice made with bit masks does not. */
namespace VectorMath
{
    inline std::int32_t bitsOf (float value) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    inline float floatFromBits (std::int32_t bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    /** a when the condition holds, else b. */
    inline float choose (bool condition, float a, float b) noexcept
    {
        const std::int32_t mask = -(std::int32_t) condition;
        return floatFromBits ((bitsOf (a) & mask) | (bitsOf (b) & ~mask));
    }
} // namespace VectorMath
} // namespace Audio
