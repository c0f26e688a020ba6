#pragma once

/*  The project carried to the engine as a whole.

    What it is for: makes the engine match the project at once (every MIDI track's slot and
    instrument, the audio tracks with their clips, every effect chain), gives a result's listed
    instruments to the placeholder tracks, and answers the session's questions (SessionSync). The
    frame builds it before the areas; files, mix, instruments, stems, generation and regeneration
    call it.

    What it must never do: carry a single edit (the project tree's follower does, once), or load
    an instrument file on the message thread (that goes to the starter the instruments area gives).

    Thread: the message thread only.
*/

#include "main/common/AudioTrackSync.h"
#include "main/common/ProjectEngineFollower.h"
#include "main/common/SessionSync.h"
#include "main/common/TrackEngineSync.h"
#include "project/EngineSequenceBuilder.h"

#include <juce_core/juce_core.h>

#include <functional>

class AppState;
struct GenerationResult;

namespace hxv
{
class AudioEngine;
}

class ProjectEngineSync : private ProjectEngineFollower::AudioTracksOwner
{
public:
    ProjectEngineSync (AppState& appState, hxv::AudioEngine& engine);

    /** What the project's follower gives the sync: an audio track or clip that came or changed. */
    ProjectEngineFollower::AudioTracksOwner& getEngineFollowerOwner() noexcept { return *this; }

    /** The genre the tracks' instruments are chosen by; none means the project's own genre. */
    void setGenreSource (std::function<juce::String()> source) { genreSource = std::move (source); }
    /** Where syncTracksToEngine tells what could not load. */
    void setStatusSink (std::function<void (const juce::String&)> sink) { statusSink = std::move (sink); }
    /** What runs the tracks' instrument-file loads off the message thread; none runs them in the sync. */
    void setTrackFileLoadStarter (TrackFileLoadStarter starter) { fileLoadStarter = std::move (starter); }
    const TrackFileLoadStarter& getTrackFileLoadStarter() const noexcept { return fileLoadStarter; }
    /** The project-metadata record beside a MIDI file (void when none), which a result's instrument
        lists fall back to when it has none of its own. */
    void setProjectMetadataLookup (std::function<juce::var (const juce::String& midiPath)> lookup)
    {
        projectMetadataLookup = std::move (lookup);
    }

    /** Makes the engine match the project: every MIDI track's slot and instrument, the audio tracks
        with their clips, and every effect chain. Shows what could not load in the status line. */
    void syncTracksToEngine();
    /** The same for the genre given; returns the status text of what could not load, empty when all did. */
    juce::String syncProjectToEngine (const juce::String& genre);
    /** The audio tracks, their clips and chains only, for a track or clip that appeared. */
    void syncAudioTracks();
    /** Gives a result's listed instruments, then its instrument patches, to the placeholder tracks. */
    void applyResultInstruments (const GenerationResult& result);

    /** Makes the engine play the project's sequences, a big song's laid out off the message thread. */
    void playProjectSequences();
    /** Gives the engine a song still being laid out at once, for a render that starts now. */
    void finishProjectSequences();
    const Project::EngineSequenceBuilder& getSequenceBuilder() const noexcept { return sequenceBuilder; }

    SessionSync& getSessionSync() noexcept { return sessionSync; }
    const SessionSync& getSessionSync() const noexcept { return sessionSync; }

private:
    void audioTracksChanged() override { syncAudioTracks(); }

    AppState& appState;
    hxv::AudioEngine& engine;
    SessionSync sessionSync;
    std::function<juce::String()> genreSource;
    std::function<void (const juce::String&)> statusSink;
    TrackFileLoadStarter fileLoadStarter;
    std::function<juce::var (const juce::String&)> projectMetadataLookup;
    ClipFileStamps clipFileStamps;
    Project::EngineSequenceBuilder sequenceBuilder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectEngineSync)
};
