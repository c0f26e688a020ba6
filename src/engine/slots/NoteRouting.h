#pragma once

/*  Where a track's notes go: its pads or its instrument slot.

    What it owns: nothing but the rules. The player's events, the app's previews and timed notes
    go to a track's pad sampler when the track plays pads (pad mode, a loaded sampler, the active
    pad track, or the deck's), else to its slot, past the slots' mutes and solos, the pads' mutes
    and their chokes; the pad controller's pads light as they sound.

    What it must never do: take a lock on the audio thread; the player's tracks are the fast
    table's, the solo state is the slots' own count, the pads are read through their trigger words,
    and the slots and samplers take the notes through their lock-free rings.

    Threads: the player's events on the audio thread (or a seeking thread) with the player lock
    held; previews, timed notes and stopAll on the message thread.
*/

#include "engine/transport/MidiSequencePlayer.h"

#include <atomic>
#include <functional>

namespace hxv
{
class Audition;
class AudioTrackEngine;
class LiveRender;
class PadControllerOutput;
class Pads;
class TrackSlots;

class NoteRouting : public MidiPlayerListener
{
public:
    /** Runs work on the message thread after a delay, unless the engine has gone or closed meanwhile. */
    using Scheduler = std::function<void (int milliseconds, std::function<void()> work)>;

    /** What the notes reach: the slots, pads, auditions and controller; the audio tracks' solos;
        whether a stop is pending while the live output plays (new notes are dropped then). */
    struct Links
    {
        TrackSlots& slots;
        Pads& pads;
        Audition& audition;
        const AudioTrackEngine& audioTracks;
        PadControllerOutput& controller;
        const std::atomic<bool>& autoStopPending;
        const LiveRender& liveRender;
        Scheduler scheduleAfterDelay;
    };

    explicit NoteRouting (Links links) : links (std::move (links)) {}

    void previewNoteOrPad (int track, int note, float velocity);
    void previewNoteOff (int track, int note);
    void playNoteForDuration (int track, int note, float velocity, float seconds);
    /** Lets go of the pads, their repeats and audition notes and the slot notes they hold. */
    void stopAllPadActivity();
    /** Any thread; lights or darkens a pad of a connected pad controller. */
    void setControllerPadLit (int pad, float velocity, bool lit);

    // MidiPlayerListener
    void noteOn (int track, int note, float velocity) override;
    void noteOff (int track, int note) override;
    void programChange (int track, int program, int bank) override;
    void noteOnAt (int track, int note, float velocity, int sampleOffset) override;
    void noteOffAt (int track, int note, int sampleOffset) override;
    void pitchWheel (int track, int value, int sampleOffset) override;
    void controller (int track, int number, int value, int sampleOffset) override;
    void channelPressure (int track, float pressure, int sampleOffset) override;

private:
    bool playsPads (int track, int note, bool perNoteTest);

    Links links;
};
} // namespace hxv
