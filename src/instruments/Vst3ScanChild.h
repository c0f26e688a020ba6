#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** The body of the scan helper: examines one plug-in file of the named format and writes what it
    found as "SCANRESULT" XML to the output file. Returns the process exit code. */
int runVst3ScanChild (const juce::StringArray& arguments);
} // namespace hxv
