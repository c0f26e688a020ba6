#pragma once

#include "instruments/SfzDefinition.h"

namespace hxv::SfzParser
{
enum class HeaderKind
{
    none,
    global,
    group,
    region,
    control
};

/** Reads the file into the definition; false with the error text when it is missing, empty or
    malformed. Groups read before a malformed header stay in the definition. */
bool parseFile (juce::String& error, const juce::File& file, SfzDefinition& definition);
bool parseText (juce::String& error, const juce::String& text, const juce::File& folder, SfzDefinition& definition);
void applyOpcode (const juce::String& name, const juce::String& value, SfzDefinition& definition, SfzGroup& group,
                  SfzRegion& region, HeaderKind kind);
/** "c4" 60, "c#4" 61, "bb3" 58, plain numbers as written (unclamped); note names clamp to 0..127. */
int parseNoteNumber (const juce::String& value);
juce::String resolveSamplePath (const SfzRegion& region, const juce::File& folder, const juce::String& defaultPath);
} // namespace hxv::SfzParser
