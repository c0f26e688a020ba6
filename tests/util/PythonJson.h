#pragma once

#include <juce_core/juce_core.h>

namespace testjson
{
/** Result of loading texts with Python's json module. */
struct PythonReadBack
{
    bool available = false;     // false when python3 could not be run
    bool ok = false;            // every text loaded
    juce::String error;         // Python's message for the first text that failed
    juce::StringArray dumps;    // json.dumps (ensure_ascii=True, ", ", ": ") of each text
};

/** Loads each text with a strict json.loads (no NaN/Infinity) and dumps it back. */
PythonReadBack readWithPython (const juce::StringArray& texts);
} // namespace testjson
