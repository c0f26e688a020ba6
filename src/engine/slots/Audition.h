#pragma once

/*  The engine's audition of notes on the first sixteen tracks.

    What it owns: the notes each track auditions (up to a triad), whether it still sounds, and the
    release tail the render plays after it stops while the transport stands still.

    What it must never do: call a slot or a sampler with its own lock held.

    Threads: the message thread starts and stops notes; the render counts the tails down and
    clears the pending flag once they have all run out. Its lock is a spin lock held for a few
    assignments only.
*/

#include "engine/pads/MpcPadSampler.h"
#include "engine/slots/TrackSlots.h"

#include <array>
#include <atomic>

namespace hxv
{
class Audition
{
public:
    Audition (TrackSlots& slots, std::array<MpcPadSampler, 16>& padSamplers, const std::atomic<double>& sampleRate);

    /** A pad-mode track's notes go to its pad sampler, another's to its slot. */
    void previewNote (int track, int note, float velocity, bool triad);
    /** Negative: all sixteen tracks. */
    void stopPreviewNotes (int track);
    void stopAllPreviewNotes();
    juce::uint32 getPreviewMask() const noexcept { return previewMask.load(); }
    /** Milliseconds a timed note lasts. */
    static int timedNoteMilliseconds (float seconds) noexcept;

    //==============================================================================
    // The render's side
    /** True while some track has audition notes or a release tail left. */
    bool isSounding() const noexcept { return getPreviewMask() != 0 || previewTailPending.load(); }
    /** True while the track has audition notes or a release tail, counting the tail down by the
        block length. */
    bool consumePreviewActivity (int track, int numSamples) noexcept;
    /** Once every tail has run out, later blocks skip the auditions again. */
    void settleTails() noexcept;

private:
    struct PreviewRecord
    {
        bool active = false;
        int tail = 0;
        std::array<int, 4> notes { -1, -1, -1, -1 };
        int count = 0;
    };

    TrackSlots& trackSlots;
    std::array<MpcPadSampler, 16>& padSamplers;
    const std::atomic<double>& sampleRate;

    juce::SpinLock previewLock;
    std::array<PreviewRecord, 16> previewRecords;
    std::atomic<juce::uint32> previewMask { 0 };
    std::atomic<bool> previewTailPending { false }; // also read by the render without the lock

    JUCE_DECLARE_NON_COPYABLE (Audition)
};
} // namespace hxv
