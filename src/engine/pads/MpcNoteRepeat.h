/*
 * Declares a note repeat engine that turns pads held down into events on a tempo grid, together
 * with the grid arithmetic it rests on. The control functions leave their values in atomics, while
 * renderRepeats is handed the transport of one block and writes its events into the caller's
 * array. Recorded hits pass through a ring of fixed size, which drainRecordedHits empties into a
 * vector. The repeat counts as active while it is either held or latched.
 */
#pragma once

#include "instruments/NoteRepeatEvent.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace hxv
{
/** Step length in beats of division 0..9 ("1/4" .. "1/64T"); any other index gives 0.25. */
double repeatStepBeats (int division);
bool isTripletDivision (int division);
juce::String repeatDivisionName (int division);
/** Position of grid step j; swing moves every odd step of a straight division later. */
double repeatGridPosition (std::int64_t step, int division, double swingPercent);
double snapBeatToRepeatGrid (double beatPosition, int division, double swingPercent);
int repeatDivisionFromControllerValue (int value);

// Plain values passed by const reference, so a whole block is worked out against one position and
// one tempo. At 120 BPM and 44100 Hz a beat is 22050 frames.
struct NoteRepeatBlockInfo
{
    double sampleRate = 0.0;
    int numSamples = 0;
    bool synced = false;
    double positionSeconds = 0.0;
    double positionBeats = 0.0;
    double tempoBpm = 120.0;
    double rate = 1.0;
    bool fullLevel = false;
    bool record = false;
};

// Holds numbers and flags only, so a slot of the ring can be overwritten without allocating.
struct NoteRepeatRecordedHit
{
    int note = 36;
    int velocity = 100;
    double beatPosition = 0.0;
    double lengthBeats = 0.25;
    int padIndex = -1;
    bool phraseStart = false;
    bool freeRunning = false;
};

/** Retriggers held deck pads on a tempo grid. The pad functions run on the message or MIDI
    input thread; renderRepeats runs on the audio thread and never allocates, locks or waits. */
class MpcNoteRepeat
{
public:
    // The array passed to renderRepeats needs room for this many events.
    static constexpr int maxEventsPerBlock = 128;
    // AbstractFifo keeps one slot free to tell full from empty, so at most 511 hits can wait.
    static constexpr int recordQueueSize = 512;

    MpcNoteRepeat();

    void reset();
    void padDown (int pad, int samplerPad, int note, float padLevel, bool hasSample, int trackIndex,
                  float tuneSemitones, float decayMs, float cutoffHz, bool ownVelocity, float velocity);
    void padUp (int pad);
    void releaseAllPads();
    void setPadLevel (int pad, float level);
    void setHeldPadsLevel (float level);

    void setHeld (bool shouldHold) { held.store (shouldHold, std::memory_order_release); }
    void setLatched (bool shouldLatch) { latched.store (shouldLatch, std::memory_order_release); }
    /** Flips the latch, for a latch button; returns the new state. */
    bool toggleLatched();
    bool isHeld() const { return held.load (std::memory_order_acquire); }
    bool isLatched() const { return latched.load (std::memory_order_acquire); }
    bool isActive() const { return isHeld() || isLatched(); }

    void setSwingPercent (double swing);
    double getSwingPercent() const { return swingPercent.load (std::memory_order_relaxed); }
    void setDivision (int d) { division.store (d, std::memory_order_relaxed); }
    // The limit is applied on reading, not on storing: setDivision (12) is kept as 12 and comes
    // back as 9.
    int getDivision() const { return juce::jlimit (0, 9, division.load (std::memory_order_relaxed)); }
    void setTimingCorrect (bool on) { timingCorrect.store (on, std::memory_order_relaxed); }
    bool isTimingCorrect() const { return timingCorrect.load (std::memory_order_relaxed); }

    float takeFlashVelocity (int pad);

    /** Writes at most maxEventsPerBlock events, sorted by offset with releases first. */
    int renderRepeats (const NoteRepeatBlockInfo& info, NoteRepeatEvent* out);

    int drainRecordedHits (std::vector<NoteRepeatRecordedHit>& into);

private:
    // Every field is atomic because one thread may write it while another reads. Each is atomic by
    // itself only, so a group of fields is not one consistent snapshot.
    struct PadInput
    {
        std::atomic<bool> held { false };
        std::atomic<int> pressCount { 0 };
        std::atomic<int> samplerPad { 0 }, note { 36 }, trackIndex { 0 };
        std::atomic<bool> hasSample { false }, ownVelocity { false };
        // MpcPadSampler takes a negative decay or cutoff to mean the pad's own setting, which is
        // what -1 stands for here.
        std::atomic<float> velocity { 1.0f }, tuneSemitones { 0.0f }, decayMs { -1.0f }, cutoffHz { -1.0f };
        std::atomic<float> flashVelocity { 0.0f };
    };

    // These fields are not atomic, so no two threads may touch a voice at the same time.
    struct Voice
    {
        int seenPressCount = 0;
        std::int64_t lastStep = -1;
        bool sounding = false;
        double offBeat = 0.0;
        int samplerPad = 0, note = 36;
        bool hasSample = false;
        int trackIndex = 0;
    };

    struct BlockWriter;
    void release (BlockWriter& w, int pad, int offset);

    std::atomic<int> division { 4 };
    std::atomic<double> swingPercent { 50.0 };
    const double gatePercent = 80.0;
    std::atomic<bool> held { false }, latched { false }, timingCorrect { false };
    std::array<std::atomic<float>, 16> padLevel;
    std::array<PadInput, 16> inputs;
    std::array<Voice, 16> voices;

    double freeRunBeats = 0.0, freeRunOriginBeats = 0.0, lastEndBeats = 0.0;
    bool lastSynced = false, lastEnabled = false, lastAnyHeld = false, phraseStart = true;
    int lastDivision = 4;

    // One reader and one writer at a time is what AbstractFifo allows. It hands out indices only,
    // so its size must stay equal to that of recordedHits.
    juce::AbstractFifo recordedFifo { recordQueueSize };
    std::array<NoteRepeatRecordedHit, recordQueueSize> recordedHits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcNoteRepeat)
};
} // namespace hxv
