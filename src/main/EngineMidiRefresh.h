#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>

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
    pauses; while held (content being replaced) nothing is rebuilt. Message thread only. */
class EngineMidiRefresh
{
public:
    /** Receives each rebuilt file; empty means the engine's live swap. */
    using Sink = std::function<void (const juce::MidiFile&)>;

    EngineMidiRefresh (Project::ProjectState& project, hxv::AudioEngine& engine, Sink sink = {});

    void schedule();
    /** Runs the deferred rebuild, if one waits and the refresh is not held. */
    void refreshIfPending();

    /** Drops a rebuild already posted; the caller loads the engine itself. */
    void cancelPosted() noexcept { posted = false; }

    void setHeld (bool shouldHold) noexcept { held = shouldHold; }
    bool isHeld() const noexcept { return held; }
    bool isPending() const noexcept { return pending; }
    bool isPosted() const noexcept { return posted; }

private:
    bool isRecordingMidi() const;
    void rebuild();

    Project::ProjectState& project;
    hxv::AudioEngine& engine;
    Sink sink;
    bool held = false;
    bool pending = false;
    bool posted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EngineMidiRefresh)
    JUCE_DECLARE_NON_COPYABLE (EngineMidiRefresh)
};
