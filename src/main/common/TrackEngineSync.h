#pragma once

#include <atomic>

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Project
{
class ProjectState;
}

namespace hxv
{
class AudioEngine;
}

/** A General MIDI program (-1 for the one the MIDI file set) and bank (0, or 128 for drums). */
struct GmProgramChoice
{
    int program = -1;
    int bank = 0;
};

bool isGmOrMidiProgramId (const juce::String& instrumentId);
bool isDefaultSineId (const juce::String& instrumentId);
bool isSampleInstrumentId (const juce::String& instrumentId);

/** The file after the first "sample:" in the id; an empty file when there is none. */
juce::File samplePathFromInstrumentId (const juce::String& instrumentId);

GmProgramChoice resolveTrackGmProgram (const juce::ValueTree& track, const juce::String& instrumentId, int channel);

/** The engine slot of the track with that index: its "midiChannel", else the index itself; -1
    for an audio track, and a negative index comes back as it is. */
int getTrackMidiChannel (const Project::ProjectState& project, int trackIndex);

/** Copies the track's nine default-voice settings into its slot. */
void pushDefaultVoiceSettings (const Project::ProjectState& project, hxv::AudioEngine& engine, int trackIndex);

/** The highest engine slot a track may ask for; a project value above it is refused. */
constexpr int highestTrackSlot = 255;

/** True for the track properties a slot's mix follows (volume, pan, mute, solo, sends). */
bool isTrackMixProperty (const juce::Identifier& property);

/** What one sync of the MIDI tracks could not do. */
struct TrackSyncReport
{
    juce::String statusText;        // the last problem, for the status line; empty when none
    juce::StringArray notLoaded;    // names of tracks skipped or whose instrument did not load
};

/** One track's load of an instrument that reads files (an SFZ, a SoundFont, a library item, a sample):
    its id, and the id of the file its track names, tried when the first does not load. A sample names
    the file it reads instead, and its id is kept as the track has it. */
struct TrackFileLoad
{
    int trackIndex = -1, slot = -1;
    juce::String instrumentId, fallbackId, trackName, genre;
    juce::String samplePath;
};

/** The id the file a track keeps as its "path" loads as (a SoundFont, an SFZ, an MPC program, a
    sample or a folder of samples), tried where the track's own id names nothing (a catalogue item whose catalogue is gone);
    empty when the path names no such file. The reopen and the follower of the tree both load by it. */
juce::String trackFileFallbackId (hxv::AudioEngine& engine, const juce::ValueTree& track, const juce::String& instrumentId);

/** Loads it into its slot; true when the slot then plays what was asked (not a fallback sound of the
    engine's). Any thread: it only asks the engine. */
bool loadTrackInstrumentFile (hxv::AudioEngine& engine, const TrackFileLoad& load,
                              const std::atomic<bool>* cancel = nullptr);

/** Starts such a load off the message thread; its owner writes the resolved id back when it ends. */
using TrackFileLoadStarter = std::function<void (const TrackFileLoad&)>;

/** Gives every MIDI track's slot its instrument (chosen by the shape of "instrumentId"), its name,
    volume, pan, mute, solo and sends, adding slots up to the highest used. A load that fails or ends
    on a fallback sound leaves the track's stored choice alone. With a starter given, loads that read
    files are handed to it instead of run here. Message thread. */
TrackSyncReport syncMidiTracksToEngine (Project::ProjectState& project, hxv::AudioEngine& engine,
                                        const juce::String& genre, const TrackFileLoadStarter& startFileLoad = {});
