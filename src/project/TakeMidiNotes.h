#pragma once

#include "project/TakeRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Project
{
/** The notes of a take's MIDI file, all tracks together, in beats. False when the file cannot be
    read as a Standard MIDI File (its reader's size limits hold). */
bool readTakeMidiNotes (const juce::File& file, std::vector<TakeNote>& notes);
} // namespace Project
