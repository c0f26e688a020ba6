#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include <cmath>

namespace hxv
{
namespace
{
// The stepped values of 16-levels mode, one per deck pad.
float stepVelocity (int step) noexcept { return (float) (step + 1) / 16.0f; }
float stepDecayMs (int step) noexcept { return 25.0f * std::pow (80.0f, (float) step / 15.0f); }
float stepCutoffHz (int step) noexcept { return 220.0f * std::pow (90.909f, (float) step / 15.0f); }

int bankShift (int bank) noexcept
{
    static constexpr int shifts[] = { 0, 12, 24, -12 };
    return shifts[juce::jlimit (0, 3, bank)];
}

bool isMuteTarget (const PadTrigger& settings, int pad) noexcept
{
    return std::find (std::begin (settings.muteTargets), std::end (settings.muteTargets), pad)
           != std::end (settings.muteTargets);
}
} // namespace

int AudioEngine::resolvePadTrack (int track) const noexcept
{
    return track >= 0 ? juce::jmin (track, 15) : getCurrentPadTrack();
}

void AudioEngine::setSixteenLevels (bool on, int mode, int sourcePad) noexcept
{
    sixteenLevelsMode.store (mode);
    sixteenLevelsPad.store (sourcePad);
    sixteenLevels.store (on);
}

void AudioEngine::lightControllerPad (int pad, float velocity, bool lit)
{
    if (juce::isPositiveAndBelow (pad, 16))
        padControllerOutput.setPadLit (pad, velocity, lit);
}

void AudioEngine::setControllerPadLit (int pad, float velocity, bool lit) { lightControllerPad (pad, velocity, lit); }

void AudioEngine::scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised)
{
    delayedCalls.callAfterDelay (milliseconds,
                                 [this, token = aliveToken, work = std::move (work), needsInitialised]
                                 {
                                     // The token is read first: the engine may be gone.
                                     if (!token->load (std::memory_order_acquire) || shuttingDown.load())
                                         return;
                                     if (needsInitialised && !initialised.load())
                                         return;
                                     work();
                                 });
}

PadHit AudioEngine::resolvePadHit (int pad, float velocity, int track) const
{
    const int b = juce::jlimit (0, 15, pad);
    PadHit hit;
    bool velocityFixed = false;

    if (sixteenLevels.load())
    {
        hit.samplerPad = juce::jlimit (0, 15, sixteenLevelsPad.load());
        switch (juce::jlimit (0, 3, sixteenLevelsMode.load()))
        {
            case 0:
                hit.fixedVelocity = true;
                hit.velocity = stepVelocity (b);
                velocityFixed = true;
                break;
            case 1: hit.tune = (float) (juce::jmin (b, 15) - 7); break;
            case 2: hit.decay = stepDecayMs (b); break;
            default: hit.cutoff = stepCutoffHz (b); break;
        }
    }
    else
    {
        hit.samplerPad = b;
    }

    if (!velocityFixed)
        hit.velocity = fullLevel.load() ? 1.0f : juce::jlimit (0.05f, 1.0f, velocity);

    const auto& sampler = padSamplers[(size_t) resolvePadTrack (track)];
    const auto settings = sampler.getPadSettings (hit.samplerPad);

    if (sampler.padHasSample (hit.samplerPad))
    {
        hit.note = settings.midiNote;
    }
    else
    {
        const int tuneShift = (sixteenLevels.load() && sixteenLevelsMode.load() == 1) ? (int) std::floor (hit.tune) : 0;
        hit.note = juce::jlimit (0, 127, settings.midiNote + bankShift (padBank.load()) + tuneShift);
    }

    return hit;
}

void AudioEngine::triggerPad (int pad, float velocity, int track, bool autoRelease)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    const int t = resolvePadTrack (track);
    const auto hit = resolvePadHit (pad, velocity, t);
    if (isPadMuted (t, hit.samplerPad))
        return;

    lightControllerPad (pad, hit.velocity, true);
    auto& sampler = padSamplers[(size_t) t];
    const bool hasSample = sampler.padHasSample (hit.samplerPad);

    if (noteRepeatHeld.load() || noteRepeatLatched.load())
    {
        auto& hold = noteRepeatHolds[(size_t) pad];
        hold.samplerPad = juce::jlimit (0, 15, hit.samplerPad);
        hold.note = juce::jlimit (0, 127, hit.note);
        hold.hasSample = hasSample;
        hold.track = juce::jmax (0, t);
        hold.fixedVelocity = hit.fixedVelocity;
        hold.velocity = juce::jlimit (0.05f, 1.0f, hit.velocity);
        hold.tune = hit.tune;
        hold.decay = hit.decay;
        hold.cutoff = hit.cutoff;
        padRepeatVelocity[(size_t) pad] = juce::jlimit (0.05f, 1.0f, velocity);
        hold.changes.fetch_add (1);
        hold.held = true;
        noteRepeat.padDown (pad, hold.samplerPad, hold.note, velocity, hasSample, hold.track, hit.tune, hit.decay,
                            hit.cutoff, hit.fixedVelocity, hold.velocity);

        const juce::ScopedLock sl (trackSlots.getListLock());
        padNotes.samplerPad[(size_t) pad] = hit.samplerPad;
        padNotes.samplerTrack[(size_t) pad] = t;
        return;
    }

    const bool played = sampler.triggerPad (hit.samplerPad, hit.velocity, hit.tune, hit.decay, hit.cutoff);
    int generation = -1;
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        const auto p = (size_t) pad;

        if (played)
        {
            applyPadChoke (hit.samplerPad, pad, 0, false, t);
            padNotes.samplerPad[p] = hit.samplerPad;
            padNotes.samplerTrack[p] = t;
            padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
            padNotes.chokePad[p] = hit.samplerPad;
            padNotes.chokeTrack[p] = padNotes.chokeNote[p] = -1;
        }
        else
        {
            applyPadChoke (hit.samplerPad, pad, 0, true, t);
            if (juce::isPositiveAndBelow (t, (int) trackSlots.getListLocked().size()))
            {
                const int oldTrack = padNotes.slotTrack[p], oldNote = padNotes.slotNote[p];
                if (juce::isPositiveAndBelow (oldTrack, (int) trackSlots.getListLocked().size()) && oldNote >= 0)
                    trackSlots.getListLocked()[(size_t) oldTrack]->noteOff (oldNote, 0);

                trackSlots.getListLocked()[(size_t) t]->noteOn (hit.note, hit.velocity, 0);
                padNotes.samplerPad[p] = hit.samplerPad;
                padNotes.samplerTrack[p] = t;
                padNotes.slotTrack[p] = t;
                padNotes.slotNote[p] = hit.note;
                padNotes.chokePad[p] = hit.samplerPad;
                padNotes.chokeTrack[p] = t;
                padNotes.chokeNote[p] = hit.note;
                generation = ++padNotes.noteGeneration[p];
            }
        }
    }

    if (autoRelease && generation >= 0)
    {
        const int note = hit.note;
        scheduleAfterDelay (
            280,
            [this, pad, t, note, generation]
            {
                const juce::ScopedLock sl (trackSlots.getListLock());
                const auto p = (size_t) pad;
                if (padNotes.noteGeneration[p] != generation)
                    return;

                if (juce::isPositiveAndBelow (t, (int) trackSlots.getListLocked().size()))
                    trackSlots.getListLocked()[(size_t) t]->noteOff (note, 0);

                padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
                padNotes.samplerPad[p] = padNotes.samplerTrack[p] = -1;
            },
            false);
    }
}

void AudioEngine::releasePad (int pad, int track)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    noteRepeatHolds[(size_t) pad].held = false;
    noteRepeat.padUp (pad);
    lightControllerPad (pad, 0.0f, false);

    const int fallbackPad = sixteenLevels.load() ? juce::jlimit (0, 15, sixteenLevelsPad.load()) : pad;
    const int d = resolvePadTrack (track);
    int e = -1, f = -1;
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        const auto p = (size_t) pad;
        e = padNotes.samplerPad[p];
        f = padNotes.samplerTrack[p];

        const int slotTrack = padNotes.slotTrack[p], slotNote = padNotes.slotNote[p];
        if (juce::isPositiveAndBelow (slotTrack, (int) trackSlots.getListLocked().size()) && slotNote >= 0)
            trackSlots.getListLocked()[(size_t) slotTrack]->noteOff (slotNote, 0);

        padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
        padNotes.samplerPad[p] = padNotes.samplerTrack[p] = -1;
    }

    f = juce::jlimit (0, 15, f < 0 ? d : f);
    padSamplers[(size_t) f].releasePad (e >= 0 ? e : fallbackPad);
}

void AudioEngine::applyPadChoke (int samplerPad, int deckPad, int sampleOffset, bool applySamplerChoke, int track)
{
    if (!juce::isPositiveAndBelow (samplerPad, 16))
        return;

    const int t = resolvePadTrack (track);
    auto& sampler = padSamplers[(size_t) t];
    if (applySamplerChoke)
        sampler.chokeForPad (samplerPad);

    const auto settings = sampler.getPadTrigger (samplerPad);
    const int group = settings.muteGroup;
    const bool mono = settings.mono;
    const bool anyTarget = std::any_of (std::begin (settings.muteTargets), std::end (settings.muteTargets),
                                        [] (int target) { return target >= 0; });
    if (group <= 0 && !mono && !anyTarget)
        return;

    const auto cuts = [&] (int deck, int heldPad)
    {
        if (deck == deckPad)
            return mono;
        if (heldPad > 15)
            return false;
        if (group > 0 && sampler.getPadTrigger (heldPad).muteGroup == group)
            return true;
        return isMuteTarget (settings, heldPad);
    };

    for (int i = 0; i < 16; ++i)
    {
        const auto p = (size_t) i;
        struct Record
        {
            int& track;
            int& note;
            int& pad;
        };
        Record records[] = { { padNotes.slotTrack[p], padNotes.slotNote[p], padNotes.samplerPad[p] },
                             { padNotes.chokeTrack[p], padNotes.chokeNote[p], padNotes.chokePad[p] } };

        for (auto& record : records)
        {
            if (!juce::isPositiveAndBelow (record.track, (int) trackSlots.getListLocked().size()) || record.note < 0)
                continue;

            const int heldPad = record.pad >= 0 ? record.pad : i;
            if (!cuts (i, heldPad))
                continue;

            trackSlots.getListLocked()[(size_t) record.track]->releaseNoteNow (record.note, sampleOffset);
            record.track = record.note = record.pad = -1;
            ++padNotes.noteGeneration[p];
        }
    }
}

bool AudioEngine::isPadMuted (int track, int pad) const
{
    if (pad > 15 || pad < 0)
        return false;

    const int t = track < 0 ? 0 : juce::jmin (track, 15);
    return (padMuteMasks[(size_t) t].load() & (1u << pad)) != 0 || padSamplers[(size_t) t].isPadMuted (pad);
}

void AudioEngine::setPadMuted (int track, int pad, bool muted)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    const int t = track < 0 ? 0 : juce::jmin (track, 15);
    auto& sampler = padSamplers[(size_t) t];
    const auto bit = (juce::uint16) (1u << pad);

    if (muted)
    {
        padMuteMasks[(size_t) t].fetch_or (bit);
        noteRepeatHolds[(size_t) pad].held = false;
        noteRepeat.padUp (pad);
        sampler.fadeOutPad (pad);

        // The sampler's lock is released before the slot list's: note-on routing nests them the
        // other way round.
        const int note = sampler.getPadSettings (pad).midiNote;
        const juce::ScopedLock sl (trackSlots.getListLock());
        if (juce::isPositiveAndBelow (t, (int) trackSlots.getListLocked().size()))
            trackSlots.getListLocked()[(size_t) t]->releaseNoteNow (note, 0);
    }
    else
    {
        padMuteMasks[(size_t) t].fetch_and ((juce::uint16) ~bit);
        if (sampler.isPadMuted (pad))
            sampler.unmutePad (pad);
    }
}

bool AudioEngine::isNoteMutedOnPadTrack (int track, int note) const { return isPadNoteMuted (track, note); }

juce::uint16 AudioEngine::getPadMuteMask (int track) const noexcept
{
    return padMuteMasks[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))].load();
}

void AudioEngine::setPadMuteMask (int track, juce::uint16 mask) noexcept
{
    padMuteMasks[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))].store (mask);
}

void AudioEngine::clearPadMuteMasks() noexcept
{
    for (auto& mask : padMuteMasks)
        mask.store (0);
}

void AudioEngine::stopAllPadVoices()
{
    for (auto& sampler : padSamplers)
        sampler.stopAllVoices();

    previewSampler.stopAllVoices();
}

void AudioEngine::stopAllPadActivity()
{
    for (auto& hold : noteRepeatHolds)
        hold.held = false;
    noteRepeat.releaseAllPads();

    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto& slot : trackSlots.getListLocked())
            slot->allNotesOff (false);
    }

    stopAllPreviewNotes();
    stopAllPadVoices();

    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto* map : { &padNotes.slotNote, &padNotes.slotTrack, &padNotes.samplerPad, &padNotes.samplerTrack,
                           &padNotes.chokeNote, &padNotes.chokeTrack, &padNotes.chokePad })
            map->fill (-1);
        for (auto& generation : padNotes.noteGeneration)
            ++generation;
    }

    // The controller output's lock is never held together with the slot list's.
    padControllerOutput.clearLitPads();
    if (padControllerOutput.isConnected())
        padControllerOutput.refreshAllLeds();
}

void AudioEngine::resetAllPadSamplers()
{
    for (auto& sampler : padSamplers)
        sampler.resetAllPads();

    previewSampler.resetAllPads();
    clearPadMuteMasks();
    activePadTrack.store (-1);
}

MpcPadSampler::LoadResult AudioEngine::loadPadKitFile (int track, const juce::File& file,
                                                      const MpcPadSampler::XpmLoadOptions& options)
{
    const int t = juce::jlimit (0, 15, track);
    auto result = padSamplers[(size_t) t].loadXpmKit (file, options, formatManager);

    int none = -1;
    if (result.success)
        activePadTrack.compare_exchange_strong (none, t);

    return result;
}

bool AudioEngine::loadPadFromLibrary (int track, int pad, const juce::String& presetId)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return false;

    auto record = findExpansionPreset (presetId);
    if (!record.has_value() || record->zones.empty())
        return false;

    if (presetId.isNotEmpty())
        record->id = presetId;

    const int t = juce::jlimit (0, 15, track);
    juce::String error;
    if (!padSamplers[(size_t) t].loadPresetOntoPad (pad, *record, formatManager, error))
        return false;

    int none = -1;
    activePadTrack.compare_exchange_strong (none, t);
    return true;
}

bool AudioEngine::setPadSampleBuffer (int track, int pad, PadSampleData sample, juce::int64 sliceStart,
                                      juce::int64 sliceEnd, const juce::String& name, int rootNote)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return false;

    const int t = juce::jlimit (0, 15, track);
    if (!padSamplers[(size_t) t].setPadSample (pad, std::move (sample), sliceStart, sliceEnd, name, rootNote))
        return false;

    int none = -1;
    activePadTrack.compare_exchange_strong (none, t);
    return true;
}

bool AudioEngine::loadPadSampleFile (int track, int pad, const juce::File& file, const juce::String& name)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return false;

    auto sample = hxv::loadPadSampleFile (file, formatManager, 120.0);
    if (sample == nullptr)
        return false;

    // A root note above 127 keeps the pad's trigger note.
    const juce::int64 length = sample->getNumSamples();
    return setPadSampleBuffer (track, pad, std::move (sample), 0, length, name, 128);
}

void AudioEngine::setActivePadSampler (int track)
{
    const int old = activePadTrack.exchange (track);
    if (track > 15 || track < 0)
        return;

    auto& sampler = padSamplers[(size_t) track];
    if (sampler.hasAnySample())
        return;

    int source = old;
    if (source > 15)
        source = padDeckTrack.load() <= 15 ? padDeckTrack.load() : -1;

    if (source < 0 || source == track || trackSlots.isTrackPadMode (source))
        return;

    if (padSamplers[(size_t) source].hasAnySample())
        sampler.copyPadsFrom (padSamplers[(size_t) source]);
}
} // namespace hxv
