#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** The integer a text begins with: optional blanks, an optional '+' or '-', then decimal digits up
    to the first other character. Saturates at the 32-bit limits instead of wrapping; 0 when
    there are no digits, and `hasDigits` (when given) then says false. */
int parseLeadingInteger (const juce::String& text, bool* hasDigits = nullptr);
} // namespace util
