/*
 * Maps MIDI note numbers to a piano key's colour and its printed name, both through the pitch
 * class.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace UI::PianoRollKeys
{
inline bool isBlackKey (int note)
{
    // Adding 12 brings a negative remainder back into range: -1 gives 11.
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

/** C4 for 60: the pitch class and note / 12 - 1. */
inline juce::String noteName (int note)
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}
} // namespace UI::PianoRollKeys
