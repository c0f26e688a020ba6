#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace testsupport
{
/** Writes a small file of text at each relative path under root, making the folders between;
    false when one could not be written. */
bool writeFiles (const juce::File& root, std::initializer_list<const char*> relativePaths, const juce::String& text = "data");
} // namespace testsupport
