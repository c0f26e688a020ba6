/*
 * Turns held pads into timed note-on and note-off events on a beat grid, one audio block at a
 * time. The pad methods write atomics that renderRepeats() reads, while the voices, which track
 * what is sounding and the last grid step played, are handled without locks by renderRepeats() and
 * reset(), so those two must not overlap. Blocks have to be rendered in order, because each one
 * compares its start with the end of the one before. Recorded hits leave through a FIFO that
 * drainRecordedHits() empties.
 */
#include "engine/pads/MpcNoteRepeat.h"

#include "engine/pads/PadControllerMapping.h"

#include <cmath>

namespace hxv
{
namespace
{
// Lengths are in beats, with a quarter note as 1. Odd entries are two thirds of the entry before
// them, and isTripletDivision() relies on that order.
constexpr double stepTable[10] = { 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.0 / 12.0, 0.0625, 1.0 / 24.0 };
const char* const nameTable[10] = { "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T" };

bool validDivision (int d) { return d >= 0 && d <= 9; }

// Rounds halves away from zero.
int nearest (double x) { return (int) std::llround (x); }

// The floor keeps a quiet hit above velocity 0, the value release() writes for note-offs.
float clampLevel (float v) { return juce::jlimit (0.05f, 1.0f, v); }
} // namespace

// An invalid division falls back to 0.25, matching the "1/16" that repeatDivisionName() returns.
double repeatStepBeats (int division) { return validDivision (division) ? stepTable[division] : 0.25; }

bool isTripletDivision (int division) { return validDivision (division) && (division % 2) == 1; }

juce::String repeatDivisionName (int division) { return validDivision (division) ? nameTable[division] : "1/16"; }

double repeatGridPosition (std::int64_t j, int division, double swingPercent)
{
    if (j <= 0)
        return 0.0;
    const double step = repeatStepBeats (division);
    const double swing = isTripletDivision (division) ? 50.0 : juce::jlimit (50.0, 75.0, swingPercent);
    // Steps work in pairs: even ones stay on the straight grid and odd ones move later with swing.
    // For 1/16 at 60 percent, step 3 is 2 * 0.25 + 60 / 50 * 0.25 = 0.8 instead of 0.75. With
    // swing capped at 75 an odd step lies at most 1.5 steps after its even one, so positions keep
    // rising.
    const auto even = (double) (j & ~(std::int64_t) 1);
    return even * step + ((j & 1) != 0 ? swing / 50.0 * step : 0.0);
}

double snapBeatToRepeatGrid (double beatPosition, int division, double swingPercent)
{
    const double pos = juce::jmax (beatPosition, 0.0);
    const double step = repeatStepBeats (division);
    if (! (step > 0.0))
        return pos;
    const auto k = (std::int64_t) std::floor (pos / step);
    double best = pos, bestDistance = -1.0;
    // Swing can shift a position by up to half a step, so neighbours on both sides are compared.
    // The strict comparison below gives a tie to the earlier position.
    for (auto j = juce::jmax (k - 2, (std::int64_t) 0); j <= k + 3; ++j)
    {
        const double f = repeatGridPosition (j, division, swingPercent);
        const double distance = std::abs (f - pos);
        if (bestDistance < 0.0 || distance < bestDistance)
        {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

int repeatDivisionFromControllerValue (int value) { return noteRepeatRateIndexForKnob (value); }

//==============================================================================
struct MpcNoteRepeat::BlockWriter
{
    NoteRepeatEvent* out;
    int count = 0;
    int numSamples;

    void write (const NoteRepeatEvent& e)
    {
        // Once the block's buffer is full, further events are dropped rather than written past its
        // end.
        if (count < maxEventsPerBlock)
            out[count++] = e;
    }
};

MpcNoteRepeat::MpcNoteRepeat()
{
    for (auto& level : padLevel)
        level.store (0.9f);
}

void MpcNoteRepeat::reset()
{
    // Sounding voices are forgotten without writing releases. Held flags, latch and pad levels
    // stay as they are, so a pad still held starts afresh in the next active block.
    phraseStart = true;
    lastSynced = lastEnabled = lastAnyHeld = false;
    freeRunBeats = freeRunOriginBeats = lastEndBeats = 0.0;
    lastDivision = getDivision();
    for (auto& v : voices)
    {
        v.lastStep = -1;
        v.sounding = false;
        v.offBeat = 0.0;
    }
}

void MpcNoteRepeat::padDown (int pad, int samplerPad, int note, float level, bool hasSample, int trackIndex,
                             float tuneSemitones, float decayMs, float cutoffHz, bool ownVelocity, float velocity)
{
    if (pad < 0 || pad >= 16)
        return;
    auto& in = inputs[(size_t) pad];
    in.samplerPad.store (juce::jlimit (0, 15, samplerPad), std::memory_order_relaxed);
    in.note.store (juce::jlimit (0, 127, note), std::memory_order_relaxed);
    in.hasSample.store (hasSample, std::memory_order_relaxed);
    in.trackIndex.store (trackIndex < 1 ? 0 : trackIndex, std::memory_order_relaxed);
    in.ownVelocity.store (ownVelocity, std::memory_order_relaxed);
    in.velocity.store (clampLevel (velocity), std::memory_order_relaxed);
    in.tuneSemitones.store (tuneSemitones, std::memory_order_relaxed);
    in.decayMs.store (decayMs, std::memory_order_relaxed);
    in.cutoffHz.store (cutoffHz, std::memory_order_relaxed);
    padLevel[(size_t) pad].store (clampLevel (level), std::memory_order_relaxed);
    // Raised after the fields above, so a render that sees the new count also sees the new values.
    // The count also reveals a release and new press that both fell between two blocks, where held
    // alone would look unchanged.
    in.pressCount.fetch_add (1, std::memory_order_acq_rel);
    in.held.store (true, std::memory_order_release);
}

void MpcNoteRepeat::padUp (int pad)
{
    if (pad >= 0 && pad < 16)
        inputs[(size_t) pad].held.store (false, std::memory_order_release);
}

void MpcNoteRepeat::releaseAllPads()
{
    for (auto& in : inputs)
        in.held.store (false, std::memory_order_release);
}

void MpcNoteRepeat::setPadLevel (int pad, float level)
{
    if (pad >= 0 && pad < 16)
        padLevel[(size_t) pad].store (clampLevel (level), std::memory_order_relaxed);
}

void MpcNoteRepeat::setHeldPadsLevel (float level)
{
    for (int i = 0; i < 16; ++i)
        if (inputs[(size_t) i].held.load (std::memory_order_acquire))
            setPadLevel (i, level);
}

bool MpcNoteRepeat::toggleLatched()
{
    // The load and the store are separate steps, so toggles need to come from one thread at a
    // time.
    const bool now = ! latched.load (std::memory_order_acquire);
    latched.store (now, std::memory_order_release);
    return now;
}

void MpcNoteRepeat::setSwingPercent (double swing)
{
    swingPercent.store (juce::jlimit (50.0, 75.0, swing), std::memory_order_relaxed);
}

float MpcNoteRepeat::takeFlashVelocity (int pad)
{
    if (pad < 0 || pad >= 16)
        return 0.0f;
    // Reading clears the value, so a hit is reported once. Several hits between two calls merge
    // into the latest velocity, and 0 means no new hit.
    return inputs[(size_t) pad].flashVelocity.exchange (0.0f, std::memory_order_acq_rel);
}

void MpcNoteRepeat::release (BlockWriter& w, int pad, int offset)
{
    auto& v = voices[(size_t) pad];
    NoteRepeatEvent e;
    e.sampleOffset = juce::jlimit (0, w.numSamples - 1, offset);
    e.deckPad = pad;
    // The identity comes from the voice, not from the pad's inputs, which padDown() may have
    // changed since the hit; the note-off thus matches the note-on that was sent.
    e.samplerPad = v.samplerPad;
    e.note = v.note;
    e.velocity = 0.0f;
    e.noteOn = false;
    e.padVoice = v.hasSample;
    e.trackIndex = v.trackIndex;
    e.beatPosition = v.offBeat;
    e.lengthBeats = 0.25;
    e.tuneSemitones = 0.0f;
    e.decayMs = -1.0f;
    e.cutoffHz = -1.0f;
    w.write (e);
    v.sounding = false;
}

int MpcNoteRepeat::renderRepeats (const NoteRepeatBlockInfo& info, NoteRepeatEvent* out)
{
    const int n = info.numSamples;
    // Written as a negated comparison so that a NaN sample rate is rejected too.
    if (n <= 0 || ! (info.sampleRate > 0.0) || out == nullptr)
        return 0;

    const double tempo = info.tempoBpm <= 0.0 ? 120.0 : juce::jlimit (30.0, 300.0, info.tempoBpm);
    const double rate = info.rate <= 0.0 ? 1.0 : juce::jlimit (0.25, 4.0, info.rate);
    // Beats per sample: 120 BPM at rate 1 and 48000 Hz gives 1 / 24000, so a block of 512 samples
    // spans about 0.0213 beats.
    const double d = tempo * rate / (info.sampleRate * 60.0);
    if (! (d > 0.0))
        return 0;

    BlockWriter w { out, 0, n };
    const bool enabled = isActive();
    const int div = getDivision();
    const double step = repeatStepBeats (div);
    const double swing = getSwingPercent();
    const double gate = gatePercent;
    bool anyHeld = false;
    for (auto& in : inputs)
        anyHeld = anyHeld || in.held.load (std::memory_order_acquire);

    if (! enabled)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (voices[(size_t) i].sounding)
                release (w, i, 0);
            voices[(size_t) i].lastStep = -1;
        }
        if (! info.synced)
            freeRunBeats += n * d;
        // lastEndBeats may go stale while the repeat is off. Clearing lastEnabled makes the next
        // active block flush instead of comparing against it.
        lastEnabled = lastAnyHeld = false;
        phraseStart = true;
        lastDivision = div;
        lastSynced = info.synced;
        return w.count;
    }

    // When free running, the first pad held restarts the grid at 0, so its first hit sounds at
    // once instead of waiting for a step. The origin keeps the transport position, to place
    // recorded hits later.
    if (! info.synced && anyHeld && ! lastAnyHeld)
    {
        freeRunBeats = 0.0;
        freeRunOriginBeats = juce::jmax (info.positionBeats, 0.0);
        for (auto& v : voices)
            v.lastStep = -1;
    }
    const double start = info.synced ? juce::jmax (info.positionSeconds, 0.0) * tempo / 60.0 : freeRunBeats;
    const double end = start + n * d;
    if (! info.synced)
        freeRunBeats = end;

    const bool modeChanged = info.synced != lastSynced || ! lastEnabled;
    // A step back beyond a tiny tolerance, or a leap of more than half a beat, counts as a jump:
    // sounding notes are released and step memory is cleared.
    const bool discontinuity = ! modeChanged && (start < lastEndBeats - 0.0001 || start > lastEndBeats + 0.5);
    const bool flushed = modeChanged || discontinuity;
    if (flushed)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (voices[(size_t) i].sounding)
                release (w, i, 0);
            voices[(size_t) i].lastStep = -1;
        }
    }
    else if (div != lastDivision)
    {
        // Step numbers of two divisions cannot be compared, so lastStep is recomputed for the new
        // grid. Switching to straight 1/16 at beat 1.1 marks step 4 (beat 1.0) as passed, and the
        // next hit is step 5 at 1.25.
        const auto k = (std::int64_t) std::floor (start / step);
        std::int64_t passed = -1;
        for (auto j = juce::jmax (k - 2, (std::int64_t) 0); j <= k + 2; ++j)
            if (repeatGridPosition (j, div, swing) < start - 1e-9)
                passed = j;
        for (auto& v : voices)
            v.lastStep = passed;
    }

    if (! anyHeld || ! info.record)
        phraseStart = true;

    // Covers a small forward gap between blocks, under 0.05 beats. Scanning then starts at the
    // previous end, so a grid position inside the gap is played late rather than lost.
    const bool continuous = ! flushed && div == lastDivision && start > lastEndBeats && start - lastEndBeats < 0.05;

    for (int i = 0; i < 16; ++i)
    {
        auto& in = inputs[(size_t) i];
        auto& v = voices[(size_t) i];
        const int presses = in.pressCount.load (std::memory_order_acquire);
        const bool newPress = presses != v.seenPressCount;
        if (newPress)
        {
            if (v.sounding)
                release (w, i, 0);
            v.seenPressCount = presses;
            // Forgetting the last step lets a new press play a step that the earlier press had
            // already used.
            v.lastStep = -1;
        }

        const bool padHeld = in.held.load (std::memory_order_acquire);
        if (v.sounding && ! padHeld)
        {
            release (w, i, 0);
            continue;
        }
        // The gate ends in this block. An end that lies before the block gives a negative offset,
        // which release() clamps to 0.
        if (v.sounding && v.offBeat < end)
            release (w, i, nearest ((v.offBeat - start) / d));
        if (! padHeld)
            continue;

        const double scanFrom = (continuous && ! newPress && v.lastStep >= 0) ? lastEndBeats : start;
        const auto k0 = (std::int64_t) std::floor (scanFrom / step);
        // Starting two steps early allows for swing, and the upper bound limits the work even if
        // end is far away.
        for (auto j = juce::jmax (k0 - 2, (std::int64_t) 0); j <= k0 + 64; ++j)
        {
            const double f = repeatGridPosition (j, div, swing);
            if (f >= end)
                break;
            // The tolerance admits a step that rounding put just below the scan start, and
            // lastStep stops that step from sounding twice across a block boundary.
            if (f < scanFrom - 1e-9 || j <= v.lastStep)
                continue;

            const int offset = juce::jlimit (0, n - 1, nearest ((f - start) / d));
            // A pad has one voice, so a note still sounding is ended before the next hit replaces
            // its data.
            if (v.sounding)
                release (w, i, offset);

            // A pad's own velocity takes precedence even over full level.
            const float velocity = in.ownVelocity.load (std::memory_order_relaxed)
                                       ? clampLevel (in.velocity.load (std::memory_order_relaxed))
                                       : (info.fullLevel ? 1.0f : clampLevel (padLevel[(size_t) i].load (std::memory_order_relaxed)));
            const double next = repeatGridPosition (j + 1, div, swing);
            // The length follows the swung spacing: for 1/16 at 60 percent the gaps alternate
            // between 0.3 and 0.2 beats, and a gate of 50 would give 0.15 and 0.1.
            const double length = juce::jmax (next - f, 0.00001) * gate / 100.0;

            NoteRepeatEvent e;
            e.sampleOffset = offset;
            e.deckPad = i;
            e.samplerPad = in.samplerPad.load (std::memory_order_relaxed);
            e.note = in.note.load (std::memory_order_relaxed);
            e.velocity = velocity;
            e.noteOn = true;
            e.padVoice = in.hasSample.load (std::memory_order_relaxed);
            e.trackIndex = in.trackIndex.load (std::memory_order_relaxed);
            e.beatPosition = f;
            e.lengthBeats = length;
            e.tuneSemitones = in.tuneSemitones.load (std::memory_order_relaxed);
            e.decayMs = in.decayMs.load (std::memory_order_relaxed);
            e.cutoffHz = in.cutoffHz.load (std::memory_order_relaxed);
            w.write (e);

            v.lastStep = j;
            v.sounding = true;
            v.offBeat = f + length;
            v.samplerPad = e.samplerPad;
            v.note = e.note;
            v.hasSample = e.padVoice;
            v.trackIndex = e.trackIndex;
            in.flashVelocity.store (velocity, std::memory_order_release);

            if (info.record)
            {
                int start1, size1, start2, size2;
                recordedFifo.prepareToWrite (1, start1, size1, start2, size2);
                // With the FIFO full the hit still plays but is not recorded, and phraseStart
                // stays set for the next hit that is stored.
                if (size1 > 0)
                {
                    auto& hit = recordedHits[(size_t) start1];
                    hit.note = e.note;
                    hit.velocity = juce::jlimit (1, 127, nearest (velocity * 127.0));
                    // Free-run beats count from the first press, so the origin is added: a hit at
                    // 0.5 after a press at beat 8 is stored as 8.5.
                    hit.beatPosition = f + (info.synced ? 0.0 : freeRunOriginBeats);
                    hit.lengthBeats = juce::jmax (length, 1.0 / 96.0);
                    hit.padIndex = i;
                    hit.phraseStart = phraseStart;
                    hit.freeRunning = ! info.synced;
                    recordedFifo.finishedWrite (1);
                    phraseStart = false;
                }
            }

            if (v.offBeat < end)
            {
                const int offset2 = juce::jmin (nearest ((v.offBeat - start) / d), n - 1);
                // A release on the hit's own sample would be sorted ahead of it. Such a voice
                // stays sounding and is released by the next hit or a following block.
                if (offset2 > offset)
                    release (w, i, offset2);
            }
        }
    }

    // Stable: by offset, a release before a hit at the same offset.
    auto before = [] (const NoteRepeatEvent& a, const NoteRepeatEvent& b)
    {
        if (a.sampleOffset != b.sampleOffset)
            return a.sampleOffset < b.sampleOffset;
        return ! a.noteOn && b.noteOn;
    };
    const auto insertionSort = [&before] (NoteRepeatEvent* a, int count)
    {
        // Needs no allocation, and equal events keep their order because the shift stops at the
        // first one that is not later.
        for (int i = 1; i < count; ++i)
        {
            const auto e = a[i];
            int j = i;
            for (; j > 0 && before (e, a[j - 1]); --j)
                a[j] = a[j - 1];
            a[j] = e;
        }
    };
    if (w.count <= 32)
    {
        insertionSort (out, w.count);
    }
    else
    {
        // Two sorted halves merged through a stack copy of the first (at most 64 events).
        const int half = w.count / 2;
        insertionSort (out, half);
        insertionSort (out + half, w.count - half);
        std::array<NoteRepeatEvent, maxEventsPerBlock / 2> left;
        std::copy (out, out + half, left.begin());
        int a = 0, b = half, k = 0;
        // The right half wins only when strictly earlier, which keeps ties in order. Writing
        // cannot overtake unread events there, since k trails b while copies from the left remain.
        while (a < half && b < w.count)
            out[k++] = before (out[b], left[(size_t) a]) ? out[b++] : left[(size_t) a++];
        // Only the left half can need this; what remains of the right half is already in place.
        while (a < half)
            out[k++] = left[(size_t) a++];
    }

    lastEndBeats = end;
    lastSynced = info.synced;
    lastEnabled = true;
    lastAnyHeld = anyHeld;
    lastDivision = div;
    return w.count;
}

int MpcNoteRepeat::drainRecordedHits (std::vector<NoteRepeatRecordedHit>& into)
{
    int start1, size1, start2, size2;
    recordedFifo.prepareToRead (recordedFifo.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        into.push_back (recordedHits[(size_t) (start1 + i)]);
    // Waiting hits may wrap past the end of the ring, so the second region holds the newer ones.
    // Hits are appended to the vector, oldest first.
    for (int i = 0; i < size2; ++i)
        into.push_back (recordedHits[(size_t) (start2 + i)]);
    recordedFifo.finishedRead (size1 + size2);
    return size1 + size2;
}
} // namespace hxv
