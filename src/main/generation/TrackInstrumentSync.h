#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;
}

namespace hxv
{
class AudioEngine;
}

/** The engine slot a MIDI track plays in: its "midiChannel", else its "index"; -1 for none. */
int engineSlotForTrack (const juce::ValueTree& track);

/** Loads every MIDI track's instrument (its "instrumentId", the default sine when empty) and its
    volume, pan, mute, solo and send levels into its engine slot, adding slots up to the highest one
    used. Tracks whose slot lies above 255 are skipped, so no project value can grow the slot list
    without bound. Returns the names of the tracks skipped or whose instrument did not load.
    Message thread. */
juce::StringArray loadTrackInstrumentsIntoEngine (Project::ProjectState& project,
                                                  hxv::AudioEngine& engine,
                                                  const juce::String& genre);
