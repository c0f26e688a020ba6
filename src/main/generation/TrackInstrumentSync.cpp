/*
 * Picks the engine slot of a track and passes instrument loading on to syncMidiTracksToEngine,
 * keeping only its list of failures.
 */
#include "main/generation/TrackInstrumentSync.h"

#include "main/common/TrackEngineSync.h"

#include "project/Track.h"

int engineSlotForTrack (const juce::ValueTree& track)
{
    const Project::Track view (track);
    const int channel = view.getMidiChannel();
    // Channel 0 is a real slot, so only a negative channel falls back: channel -1 with index 3
    // gives slot 3.
    return channel >= 0 ? channel : view.getIndex();
}

juce::StringArray loadTrackInstrumentsIntoEngine (Project::ProjectState& project,
                                                  hxv::AudioEngine& engine,
                                                  const juce::String& genre,
                                                  const TrackFileLoadStarter& startFileLoad)
{
    return syncMidiTracksToEngine (project, engine, genre, startFileLoad).notLoaded;
}
