#pragma once

/*  The engine's transport.

    What it owns: where the transport stands (stopped, playing, ...), the position held while no
    source moves it, the loop region and whether it loops, the tempo and the playback rate, MIDI
    record mode and the recording count-in length. Its rules: the tempo's range, the rate a target
    tempo asks for, what counts as a loop region and as a position outside it.

    What it must never do: move a source or a voice; Playback's play, stop and seek do that and
    keep this in step.

    Threads: written by the message thread; the render reads it every block and moves the held
    position; an offline render saves and puts back the state and the position. All lock-free.
*/

#include "engine/transport/TransportState.h"

#include <atomic>

namespace hxv
{
class Transport
{
public:
    TransportState getState() const noexcept { return state.load(); }
    /** Returns the state before. */
    TransportState exchangeState (TransportState newState) noexcept { return state.exchange (newState); }
    bool isRunning() const noexcept { return hxv::isRunning (state.load()); }

    /** While held, the position is this one rather than the playing source's. */
    bool isPositionHeld() const noexcept { return positionHeld.load(); }
    void setPositionHeld (bool held) noexcept { positionHeld.store (held); }
    double getHeldPosition() const noexcept { return heldPosition.load(); }
    void setHeldPosition (double seconds) noexcept { heldPosition.store (seconds); }

    /** A start below zero or not before the end clears the region (both -1). */
    void setLoopRegion (double start, double end) noexcept;
    double getLoopStart() const noexcept { return loopStart.load(); }
    double getLoopEnd() const noexcept { return loopEnd.load(); }
    bool hasValidLoopRegion() const noexcept;
    /** True when looping is on over a valid region and the position lies outside it. */
    bool isOutsideActiveLoop (double seconds) const noexcept;
    void setLoopEnabled (bool on) noexcept { loopEnabled.store (on); }
    bool isLoopEnabled() const noexcept { return loopEnabled.load(); }

    /** 30..300, 120 for none; the playback rate goes back to 1. */
    void setBpm (double newBpm) noexcept;
    double getBpm() const noexcept { return bpm.load(); }
    /** Plays at the rate that gives the target tempo (30..300), kept within 0.5..2; base stands in
        for a tempo that is not set. Returns the rate. */
    double setPlaybackTempo (double targetTempo, double base) noexcept;
    double getPlaybackRate() const noexcept { return playbackRate.load(); }

    void setMidiRecordMode (bool on) noexcept { midiRecordMode.store (on); }
    bool isMidiRecordMode() const noexcept { return midiRecordMode.load(); }

    /** Recording count-in length in bars (0..4); the transport bar writes it, recording reads it. */
    void setCountInBars (int bars) noexcept { countInBars.store (bars); }
    int getCountInBars() const noexcept { return countInBars.load(); }

private:
    std::atomic<TransportState> state { TransportState::stopped };
    std::atomic<bool> positionHeld { false };
    std::atomic<double> heldPosition { 0.0 };
    std::atomic<bool> loopEnabled { false };
    std::atomic<double> loopStart { -1.0 }, loopEnd { -1.0 };
    std::atomic<double> bpm { 120.0 }, playbackRate { 1.0 };
    std::atomic<bool> midiRecordMode { false };
    std::atomic<int> countInBars { 0 };
};
} // namespace hxv
