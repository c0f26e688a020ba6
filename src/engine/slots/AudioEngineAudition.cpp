#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include <cmath>

namespace hxv
{
int AudioEngine::timedNoteMilliseconds (float seconds) noexcept
{
    const double s = seconds > 0.0f ? (double) seconds : 0.25;
    return (int) juce::jlimit ((long long) 1, (long long) 60000, std::llround (s * 1000.0));
}

bool AudioEngine::consumePreviewActivity (int track, int numSamples) noexcept
{
    if (!juce::isPositiveAndBelow (track, 16))
        return false;

    const juce::SpinLock::ScopedLockType sl (previewLock);
    auto& record = previewRecords[(size_t) track];
    if (record.active)
        return true;

    if (record.tail <= 0)
        return false;

    record.tail = juce::jmax (0, record.tail - numSamples);
    return true;
}

bool AudioEngine::playsPads (int track, int note, bool perNoteTest)
{
    const int t = juce::jlimit (0, 15, track);
    auto& sampler = pads.getSamplers()[(size_t) t];

    if (trackSlots.isTrackPadMode (t))
        return true;

    if (perNoteTest)
    {
        const int pad = sampler.findPadByNote (note);
        if (pad >= 0 && sampler.padHasSample (pad))
            return true;
    }
    else if (sampler.hasAnySample())
    {
        return true;
    }

    return t == pads.getActivePadTrack() && sampler.hasAnySample();
}

void AudioEngine::previewNote (int track, int note, float velocity, bool triad)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    auto* slot = trackSlots.getTrackSlot (track);
    if (slot == nullptr)
        return;

    note = juce::jlimit (0, 127, note);
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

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
    auto& sampler = pads.getSamplers()[(size_t) track];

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

void AudioEngine::stopPreviewNotes (int track)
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

        if (count == 0)
            return;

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
            pads.getSamplers()[(size_t) track].releaseNote (notes[(size_t) i]);
        else
            slot->noteOff (notes[(size_t) i], 0);
    }
}

void AudioEngine::stopAllPreviewNotes()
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

void AudioEngine::previewNoteOrPad (int track, int note, float velocity)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

    if (playsPads (track, note, true))
    {
        if (pads.isNoteMutedOnPadTrack (track, note))
            return;

        auto& sampler = pads.getSamplers()[(size_t) track];
        if (sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            lightControllerPad (sampler.findPadByNote (note), velocity, true);
            return;
        }

        if (trackSlots.isTrackPadMode (track))
            return;
    }

    previewNote (track, note, velocity, false);
}

void AudioEngine::previewNoteOff (int track, int note)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);

    if (playsPads (track, note, true))
    {
        auto& sampler = pads.getSamplers()[(size_t) track];
        sampler.releaseNote (note);
        const int pad = sampler.findPadByNote (note);
        lightControllerPad (pad, 0.0f, false);

        if (trackSlots.isTrackPadMode (track) || (pad >= 0 && sampler.padHasSample (pad)))
            return;
    }

    stopPreviewNotes (track);
}

void AudioEngine::playNoteForDuration (int track, int note, float velocity, float seconds)
{
    const int duration = timedNoteMilliseconds (seconds);
    const int t = juce::jlimit (0, 15, track);

    if (playsPads (t, note, false))
    {
        if (pads.isNoteMutedOnPadTrack (t, note))
            return;

        if (pads.getSamplers()[(size_t) t].triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            scheduleAfterDelay (duration, [this, t, note] { pads.getSamplers()[(size_t) t].releaseNote (note); }, true);
            return;
        }

        if (trackSlots.isTrackPadMode (t))
            return;
    }

    if (auto* slot = trackSlots.getTrackSlot (track))
        slot->noteOn (note, velocity, 0);

    scheduleAfterDelay (
        duration,
        [this, track, note]
        {
            if (auto* slot = trackSlots.getTrackSlot (track))
                slot->noteOff (note, 0);
        },
        true);
}
} // namespace hxv
