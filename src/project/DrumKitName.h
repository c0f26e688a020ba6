#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** Whether a track with this name and instrument id is a drum track (a pad track never is). */
bool isDrumKitName (const juce::String& trackName, const juce::String& instrumentId);

/** The drum kit of a General MIDI drum program (bank 128), by the kit families of the standard
    drum sets; a program between two families is the family below it. */
juce::String generalMidiDrumKitName (int program);
} // namespace Project
