/*
 * Scans the text once from the left, clamping a 64-bit value after each digit.
 */
#include "util/LeadingInteger.h"

#include <limits>

namespace util
{
int parseLeadingInteger (const juce::String& text, bool* hasDigits)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';

    juce::int64 value = 0;
    bool digits = false;
    // The negative limit is one larger, so "-2147483648" is kept exactly.
    const juce::int64 limit = negative ? -(juce::int64) std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    while (*p >= '0' && *p <= '9')
    {
        digits = true;
        // Clamped every time, value * 10 + 9 stays far inside 64 bits.
        value = juce::jmin (limit, value * 10 + (juce::int64) (p.getAndAdvance() - '0'));
    }

    if (hasDigits != nullptr)
        *hasDigits = digits;

    return (int) (negative ? -value : value);
}
} // namespace util
