#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace testsupport
{
/** Writes a small file of text at each relative path under root, making the folders between;
    false when one could not be written. */
bool writeFiles (const juce::File& root, std::initializer_list<const char*> relativePaths, const juce::String& text = "data");

/** Writes a whole, readable WAV of silence (16-bit mono, 44.1 kHz): a scan that skips damaged
    audio files keeps it. False when it could not be written. */
bool writeSilentWav (const juce::File& file, int numSamples = 441);
} // namespace testsupport
