#pragma once

#include "main/common/TrackEngineSync.h"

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

/** The MIDI-track half of the engine sync (see syncMidiTracksToEngine); returns the names of the
    tracks skipped or whose instrument did not load. Message thread. */
juce::StringArray loadTrackInstrumentsIntoEngine (Project::ProjectState& project,
                                                  hxv::AudioEngine& engine,
                                                  const juce::String& genre,
                                                  const TrackFileLoadStarter& startFileLoad = {});
