/*
 * Starts and stops audition notes on sixteen tracks and keeps one record per track that tells the
 * render whether the track still needs processing. A new audition swaps its notes into the record,
 * releases the old ones and then triggers its own; a stop empties the record and leaves a release
 * tail measured in samples. The render spends that tail block by block and afterwards settles the
 * pending flag. Records change under the spin lock, while the notes to release are copied out so
 * that slots and samplers are called after it is released.
 */
#include "engine/slots/Audition.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include <cmath>

namespace hxv
{
Audition::Audition (TrackSlots& slots, std::array<MpcPadSampler, 16>& samplers, const std::atomic<double>& rate)
    : trackSlots (slots), padSamplers (samplers), sampleRate (rate)
{
}

// Zero or negative seconds become a quarter of a second, so 0 gives 250. The clamp runs on the
// wide integer before narrowing: 0.0001 s rounds to 0 and becomes 1, and 90 s becomes 60000.
int Audition::timedNoteMilliseconds (float seconds) noexcept
{
    const double s = seconds > 0.0f ? (double) seconds : 0.25;
    return (int) juce::jlimit ((long long) 1, (long long) 60000, std::llround (s * 1000.0));
}

bool Audition::consumePreviewActivity (int track, int numSamples) noexcept
{
    if (!juce::isPositiveAndBelow (track, 16))
        return false;

    const juce::SpinLock::ScopedLockType sl (previewLock);
    auto& record = previewRecords[(size_t) track];
    if (record.active)
        return true;

    // The block that uses up the tail still counts as sounding: with 300 samples left, a block of
    // 512 returns true and leaves 0, and the next call returns false.
    if (record.tail <= 0)
        return false;

    record.tail = juce::jmax (0, record.tail - numSamples);
    return true;
}

void Audition::previewNote (int track, int note, float velocity, bool triad)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    auto* slot = trackSlots.getTrackSlot (track);
    if (slot == nullptr)
        return;

    note = juce::jlimit (0, 127, note);
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

    // The triad adds 3 and 7 semitones, so 60 plays 60, 63 and 67. Notes above 127 are dropped:
    // 122 plays 122 and 125. Unused places stay at -1.
    std::array<int, 4> notes { note, -1, -1, -1 };
    int count = 1;
    if (triad)
        for (int interval : { 3, 7 })
            if (note + interval <= 127)
                notes[(size_t) count++] = note + interval;

    std::array<int, 4> previous {};
    int previousCount = 0;
    {
        const juce::SpinLock::ScopedLockType sl (previewLock);
        auto& record = previewRecords[(size_t) track];
        previous = record.notes;
        previousCount = juce::jlimit (0, 4, record.count);
        record.notes = notes;
        record.count = count;
        record.tail = 0;
        record.active = true;
        previewMask.fetch_or (1u << track);
    }

    // Slots and samplers are called with the audition lock released.
    const bool pad = slot->isPadMode();
    auto& sampler = padSamplers[(size_t) track];

    // Old notes are released before new ones start; the other way round, repeating a note would
    // release the one just triggered.
    for (int i = 0; i < previousCount; ++i)
    {
        const int old = previous[(size_t) i];
        if (!juce::isPositiveAndBelow (old, 128))
            continue;

        if (pad)
            sampler.releaseNote (old);
        else
            slot->noteOff (old, 0);
    }

    for (int i = 0; i < count; ++i)
    {
        if (pad)
            sampler.triggerNote (notes[(size_t) i], velocity, 0.0f, -1.0f, -1.0f);
        else
            slot->noteOn (notes[(size_t) i], velocity, 0);
    }
}

void Audition::stopPreviewNotes (int track)
{
    if (track < 0)
    {
        for (int t = 0; t < 16; ++t)
            stopPreviewNotes (t);
        return;
    }

    if (track > 15)
        return;

    std::array<int, 4> notes {};
    int count = 0;
    {
        const juce::SpinLock::ScopedLockType sl (previewLock);
        auto& record = previewRecords[(size_t) track];
        notes = record.notes;
        count = juce::jlimit (0, 4, record.count);
        record.notes.fill (-1);
        record.count = 0;
        record.active = false;
        previewMask.fetch_and (~(1u << track));

        // A second stop ends here, so it neither restarts a running tail nor sends further
        // releases.
        if (count == 0)
            return;

        // Without a valid rate the tail is 110250 samples, 2.5 seconds at 44100.
        const double rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;
        record.tail = (int) (rate * 2.5); // the release stays audible while the transport is stopped
        previewTailPending = true;
    }

    auto* slot = trackSlots.getTrackSlot (track);
    if (slot == nullptr)
        return;

    const bool pad = slot->isPadMode();
    for (int i = 0; i < count; ++i)
    {
        if (pad)
            padSamplers[(size_t) track].releaseNote (notes[(size_t) i]);
        else
            slot->noteOff (notes[(size_t) i], 0);
    }
}

// Only the bookkeeping is cleared: no slot or sampler gets a release from here, and no tail
// remains.
void Audition::stopAllPreviewNotes()
{
    const juce::SpinLock::ScopedLockType sl (previewLock);
    for (auto& record : previewRecords)
    {
        record.active = false;
        record.tail = 0;
        record.notes.fill (-1);
        record.count = 0;
    }
    previewMask.store (0);
    previewTailPending = false;
}

void Audition::settleTails() noexcept
{
    // Checked under the lock, which a stopped audition holds while it sets a tail and the flag.
    const juce::SpinLock::ScopedLockType sl (previewLock);
    // A running audition also keeps the flag set, even when every tail is zero.
    bool tailsLeft = previewMask.load() != 0;
    for (const auto& record : previewRecords)
        tailsLeft = tailsLeft || record.tail > 0;
    if (! tailsLeft)
        previewTailPending = false;
}
} // namespace hxv
