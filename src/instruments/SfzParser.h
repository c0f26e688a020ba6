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

/** SFZ files above this size are refused unread. */
constexpr juce::int64 largestSfzFile = (juce::int64) 16 * 1024 * 1024;

/** Reads the file into the definition; false with the error text when it is missing, empty or
    malformed. Groups read before a malformed header stay in the definition. */
bool parseFile (juce::String& error, const juce::File& file, SfzDefinition& definition);
bool parseText (juce::String& error, const juce::String& text, const juce::File& folder, SfzDefinition& definition);
/** Every value is kept to its opcode's range as it is read: keys and velocities 0..127, volume -144..12 dB,
    pan -100..100, envelope times 0..100 s, sustain 0..100 %, tune -9600..9600 cents, transpose -127..127,
    pitch_keytrack -1200..1200, frame positions 0..2^31-1 (and inside the sample once it is read). */
void applyOpcode (const juce::String& name, const juce::String& value, SfzDefinition& definition, SfzGroup& group,
                  SfzRegion& region, HeaderKind kind);
/** "c4" 60, "c#4" 61, "bb3" 58, plain numbers as written (unclamped); note names clamp to 0..127. */
int parseNoteNumber (const juce::String& value);
juce::String resolveSamplePath (const SfzRegion& region, const juce::File& folder, const juce::String& defaultPath);
} // namespace hxv::SfzParser
