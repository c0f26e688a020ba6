#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "project/SongMidiParts.h"

#include <functional>
#include <vector>

namespace hxv
{
class AudioEngine;
}

namespace Project
{
class ProjectState;
}

/** Keeps the engine's MIDI in step with the project's notes: a burst of edits costs one rebuild,
    posted once; while MIDI is being recorded the rebuild waits until the transport stops or
    pauses; while held (content being replaced) nothing is rebuilt. A burst that only changed the
    notes of some tracks rebuilds those tracks and merges them into the rest of the song; the
    engine takes the result without waiting for its audio thread. Message thread only. */
class EngineMidiRefresh
{
public:
    /** Receives each rebuilt file; empty means the engine's live swap. */
    using Sink = std::function<void (const juce::MidiFile&)>;

    EngineMidiRefresh (Project::ProjectState& project, hxv::AudioEngine& engine, Sink sink = {});

    /** The whole song is rebuilt. */
    void schedule();
    /** Only this track's notes changed: moved, resized, deleted, or added after all the others
        (none came between others or moved to another track). */
    void scheduleTrack (int trackIndex);
    /** Runs the deferred rebuild, if one waits and the refresh is not held. */
    void refreshIfPending();

    /** Notes changed that no rebuild will take (the caller loads the engine itself): the next
        rebuild takes the whole song. */
    void forgetBuiltSong() noexcept { parts.invalidate(); }

    /** Drops a rebuild already posted; the caller loads the engine itself. */
    void cancelPosted() noexcept;

    void setHeld (bool shouldHold) noexcept;
    /** Held while a song replaces the project's in this message: let go once the message is done,
        and `afterwards` runs then (not when the refresh has gone by then). */
    void holdUntilMessageDone (std::function<void()> afterwards);
    bool isHeld() const noexcept { return held; }
    bool isPending() const noexcept { return pending; }
    bool isPosted() const noexcept { return posted; }
    /** True when the last rebuild took the whole song, false when it merged changed tracks. */
    bool lastRebuildWasWhole() const noexcept { return parts.lastRebuildWasWhole(); }

private:
    bool isRecordingMidi() const;
    void post();
    void rebuild();

    Project::ProjectState& project;
    hxv::AudioEngine& engine;
    Sink sink;
    Project::SongMidiParts parts;
    std::vector<int> changedTracks;
    bool wholeSong = true;
    bool held = false;
    bool pending = false;
    bool posted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EngineMidiRefresh)
    JUCE_DECLARE_NON_COPYABLE (EngineMidiRefresh)
};
