#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** Writes a var as strict JSON in the layout of juce::JSON::toString (value, allOnOneLine).

    Unlike JUCE's writer, the result always loads in a strict parser:
    - void, undefined, non-finite doubles, methods, binary data and objects that are not
      DynamicObjects become null;
    - control characters are escaped as \uXXXX (JUCE writes "\a", which strict parsers reject);
    - non-ASCII text is written as raw UTF-8, never as \u escapes;
    - int and int64 are written as integers, bools as true/false;
    - a double is written with the fewest significant digits (15, 16 or 17) that read back as
      the same double, so nothing is lost; 0.1 stays "0.1" and a whole double keeps a ".0"
      so it reads back as a floating-point number.
    The multi-line form indents by two spaces and ends lines with "\r\n", as JUCE does. */
juce::String toJson (const juce::var& value, bool allOnOneLine = true);

/** Parses JSON text (an object, array or any single value) with RapidJSON, which keeps nesting off the
    stack and checks every number's range; nesting deeper than 512 levels is refused.
    Returns void on failure and, when error is given, sets it to the parser's message
    (empty on success). */
juce::var parseJson (const juce::String& text, juce::String* error = nullptr);

/** Reads a JSON file of at most 64 MiB (bad UTF-8 bytes read as U+FFFD) and parses it; void on failure,
    with error set to why. */
juce::var parseJsonFile (const juce::File& file, juce::String* error = nullptr);

/** The shortest text (15 to 17 significant digits) that reads back as the same finite double. */
juce::String formatJsonDouble (double value);
} // namespace util
