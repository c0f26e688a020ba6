#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** Where a file that could not be read is kept: "<name>.damaged" beside it, or the first free name
    after that ("<name>2.damaged", ...), so a copy kept at an earlier start is never overwritten. */
juce::File freeDamagedNameFor (const juce::File& file);

/** Moves a file that could not be read to its free damaged name. Returns the notice for the user:
    "<what> was damaged - kept as <name>, <then>", or, when it could not be moved, why. */
juce::String setAsideDamagedFile (const juce::File& file, const juce::String& what, const juce::String& then);
} // namespace util
