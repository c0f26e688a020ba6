/*
 * Routes pad hits on sixteen tracks to the track's pad sampler or, when the pad has no sample to
 * play, to the track's instrument slot. A press is first resolved to a sampler pad, note and
 * velocity, then either played at once or handed to note repeat, whose events come back through
 * the dispatcher at the end. What a press started is kept in padNotes, so that a later release or
 * choke ends that very note. Those records are shared between threads under the slot list's lock,
 * while mute masks, modes and the active track are atomics.
 */
#include "engine/pads/Pads.h"

#include "engine/slots/TrackInstrumentSlot.h"

#include <cmath>

namespace hxv
{
namespace
{
// The stepped values of 16-levels mode, one per deck pad.
float stepVelocity (int step) noexcept { return (float) (step + 1) / 16.0f; }
// Steps by a constant ratio of about 1.34, from 25 ms at step 0 to 2000 ms at step 15.
float stepDecayMs (int step) noexcept { return 25.0f * std::pow (80.0f, (float) step / 15.0f); }
// Runs from 220 Hz at step 0 to about 20000 Hz at step 15, again by a constant ratio.
float stepCutoffHz (int step) noexcept { return 220.0f * std::pow (90.909f, (float) step / 15.0f); }

// Shifts in semitones: bank 3 goes an octave down, and a bank outside 0..3 takes the nearest one.
int bankShift (int bank) noexcept
{
    static constexpr int shifts[] = { 0, 12, 24, -12 };
    return shifts[juce::jlimit (0, 3, bank)];
}

// Unused entries hold -1, so the pad passed in must be 0 or above to avoid matching them.
bool isMuteTarget (const PadTrigger& settings, int pad) noexcept
{
    return std::find (std::begin (settings.muteTargets), std::end (settings.muteTargets), pad)
           != std::end (settings.muteTargets);
}
} // namespace

Pads::Pads (TrackSlots& slots, juce::AudioFormatManager& formats, ExpansionInstrumentIndex& expansions,
            PadControllerOutput& controller, Scheduler scheduler)
    : trackSlots (slots), formatManager (formats), expansionIndex (expansions), padControllerOutput (controller),
      scheduleAfterDelay (std::move (scheduler))
{
    // Empty records are -1 because 0 is a valid track, pad and note.
    for (auto* map : { &padNotes.slotNote, &padNotes.slotTrack, &padNotes.samplerPad, &padNotes.samplerTrack,
                       &padNotes.chokeNote, &padNotes.chokeTrack, &padNotes.chokePad })
        map->fill (-1);
    padNotes.noteGeneration.fill (0);
    padRepeatVelocity.fill (0.9f);
}

// A negative track gives sampler 0, not the current track as resolvePadTrack would.
MpcPadSampler& Pads::getPadSampler (int track) noexcept
{
    return padSamplers[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))];
}

// The deck's track wins if it is in range, then the active one, then 0, so the result can be used
// as an index without a check.
int Pads::getCurrentPadTrack() const noexcept
{
    const int deck = padDeckTrack.load();
    if (juce::isPositiveAndBelow (deck, 16))
        return deck;

    const int active = activePadTrack.load();
    return juce::isPositiveAndBelow (active, 16) ? active : 0;
}

MpcPadSampler& Pads::getActivePadSampler() noexcept { return padSamplers[(size_t) getCurrentPadTrack()]; }

// The exchange takes effect only if the value is still negative, so when two threads claim at once
// the first one wins.
void Pads::claimActivePadTrack (int track) noexcept
{
    int none = activePadTrack.load();
    if (none < 0)
        activePadTrack.compare_exchange_strong (none, track);
}

void Pads::lightControllerPad (int pad, float velocity, bool lit)
{
    if (juce::isPositiveAndBelow (pad, 16))
        padControllerOutput.setPadLit (pad, velocity, lit);
}

// The state is kept in two places, here for triggerPad to choose its path and in noteRepeat for
// its own use, so both have to change together.
void Pads::setNoteRepeatHeld (bool held) noexcept
{
    noteRepeatHeld.store (held);
    noteRepeat.setHeld (held);
}

void Pads::setNoteRepeatLatched (bool latched) noexcept
{
    noteRepeatLatched.store (latched);
    noteRepeat.setLatched (latched);
}

void Pads::setPadRepeatVelocity (int pad, float level) noexcept
{
    if (juce::isPositiveAndBelow (pad, 16))
        padRepeatVelocity[(size_t) pad] = level;
}

void Pads::setHeldPadsRepeatVelocity (float level) noexcept
{
    for (size_t pad = 0; pad < 16; ++pad)
        if (noteRepeatHolds[pad].held)
            padRepeatVelocity[pad] = level;
    noteRepeat.setHeldPadsLevel (level);
}

// Clears both sides of every hold, the local one and the one in noteRepeat, so that they do not
// disagree on which pads are down.
void Pads::releaseAllHolds() noexcept
{
    for (auto& hold : noteRepeatHolds)
        hold.held = false;
    noteRepeat.releaseAllPads();
}

// Forgets the recorded notes without sending a note-off for them.
void Pads::clearNoteRecords()
{
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto* map : { &padNotes.slotNote, &padNotes.slotTrack, &padNotes.samplerPad, &padNotes.samplerTrack,
                       &padNotes.chokeNote, &padNotes.chokeTrack, &padNotes.chokePad })
        map->fill (-1);
    // A delayed auto-release still holds the old generation, so this makes it return without
    // touching a slot.
    for (auto& generation : padNotes.noteGeneration)
        ++generation;
}

int Pads::resolvePadTrack (int track) const noexcept
{
    return track >= 0 ? juce::jmin (track, 15) : getCurrentPadTrack();
}

// The mode and source pad are stored before the switch, so a reader that sees the mode turned on
// also finds the values that belong to it.
void Pads::setSixteenLevels (bool on, int mode, int sourcePad) noexcept
{
    sixteenLevelsMode.store (mode);
    sixteenLevelsPad.store (sourcePad);
    sixteenLevels.store (on);
}




// Works out what a press would play without playing it. In 16-levels mode the pressed pad only
// picks a step of one parameter and the sound comes from the source pad; parameters the mode does
// not set keep PadHit's defaults.
PadHit Pads::resolvePadHit (int pad, float velocity, int track) const
{
    const int b = juce::jlimit (0, 15, pad);
    PadHit hit;
    bool velocityFixed = false;

    if (sixteenLevels.load())
    {
        hit.samplerPad = juce::jlimit (0, 15, sixteenLevelsPad.load());
        switch (juce::jlimit (0, 3, sixteenLevelsMode.load()))
        {
            // The step replaces the press strength and wins over full level: pad 7 gives 8/16,
            // which is 0.5.
            case 0:
                hit.fixedVelocity = true;
                hit.velocity = stepVelocity (b);
                velocityFixed = true;
                break;
            // Semitones around pad 7: pad 0 gives -7, pad 7 gives 0 and pad 15 gives 8.
            case 1: hit.tune = (float) (juce::jmin (b, 15) - 7); break;
            case 2: hit.decay = stepDecayMs (b); break;
            default: hit.cutoff = stepCutoffHz (b); break;
        }
    }
    else
    {
        hit.samplerPad = b;
    }

    // Without full level a press of velocity 0 is raised to 0.05.
    if (!velocityFixed)
        hit.velocity = fullLevel.load() ? 1.0f : juce::jlimit (0.05f, 1.0f, velocity);

    const auto& sampler = padSamplers[(size_t) resolvePadTrack (track)];
    const auto settings = sampler.getPadSettings (hit.samplerPad);

    // A pad with a sample keeps its plain trigger note, as its voice receives hit.tune separately.
    // The slot's noteOn takes no tuning, so bank and step have to be added to the note instead.
    if (sampler.padHasSample (hit.samplerPad))
    {
        hit.note = settings.midiNote;
    }
    else
    {
        const int tuneShift = (sixteenLevels.load() && sixteenLevelsMode.load() == 1) ? (int) std::floor (hit.tune) : 0;
        // With trigger note 36, bank 1 and pad 9 in tune mode, the note is 36 + 12 + 2 = 50.
        hit.note = juce::jlimit (0, 127, settings.midiNote + bankShift (padBank.load()) + tuneShift);
    }

    return hit;
}

// Mute is tested on the resolved sampler pad, so in 16-levels mode a muted source pad silences all
// sixteen. A muted press returns before the light, the hold and the records change.
void Pads::triggerPad (int pad, float velocity, int track, bool autoRelease)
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

    // With note repeat on, nothing sounds from here: the press becomes a hold, and noteRepeat is
    // given the values its notes will need.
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
        // Keeps the strength of the press itself, while hold.velocity carries the resolved level,
        // which may be a 16-levels step or full level.
        padRepeatVelocity[(size_t) pad] = juce::jlimit (0.05f, 1.0f, velocity);
        hold.changes.fetch_add (1);
        // Set after the values above, so a pad that was not held is not marked as held before they
        // are in place.
        hold.held = true;
        noteRepeat.padDown (pad, hold.samplerPad, hold.note, velocity, hasSample, hold.track, hit.tune, hit.decay,
                            hit.cutoff, hit.fixedVelocity, hold.velocity);

        // Recorded so that releasePad reaches the same sampler pad even if the track or the
        // 16-levels source changes meanwhile. The slot fields are filled by
        // dispatchNoteRepeatEvents.
        const juce::ScopedLock sl (trackSlots.getListLock());
        padNotes.samplerPad[(size_t) pad] = hit.samplerPad;
        padNotes.samplerTrack[(size_t) pad] = t;
        return;
    }

    // The sampler's answer, not hasSample, decides between the pad voice and the slot note below.
    const bool played = sampler.triggerPad (hit.samplerPad, hit.velocity, hit.tune, hit.decay, hit.cutoff);
    // Stays -1 unless a slot note starts, so a hit the sampler played schedules no auto-release.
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
            // Only this path asks for the sampler's choke as well. That voice call does not wait
            // for the sampler's lock, which matters because the slot list's lock is held here.
            applyPadChoke (hit.samplerPad, pad, 0, true, t);
            if (juce::isPositiveAndBelow (t, (int) trackSlots.getListLocked().size()))
            {
                // A pad's record holds one slot note, so the old one is ended before it is
                // overwritten. After a bank change the second press has another note, and the
                // first would otherwise be left sounding.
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
                // Taken under the lock, so it identifies exactly this note for the delayed release
                // below.
                generation = ++padNotes.noteGeneration[p];
            }
        }
    }

    if (autoRelease && generation >= 0)
    {
        const int note = hit.note;
        // The callback captures this, so the scheduler must not run it once this object is gone.
        scheduleAfterDelay (
            280,
            [this, pad, t, note, generation]
            {
                const juce::ScopedLock sl (trackSlots.getListLock());
                const auto p = (size_t) pad;
                // A newer slot note, a choke or clearNoteRecords has raised the generation by now,
                // and the note is then no longer this callback's to end.
                if (padNotes.noteGeneration[p] != generation)
                    return;

                // The track is checked again because the slot list may have changed during the
                // delay.
                if (juce::isPositiveAndBelow (t, (int) trackSlots.getListLocked().size()))
                    trackSlots.getListLocked()[(size_t) t]->noteOff (note, 0);

                padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
                padNotes.samplerPad[p] = padNotes.samplerTrack[p] = -1;
            });
    }
}

// Ends what the press started, going by the records: a track, bank or 16-levels change while the
// pad is down does not strand its note. The track argument and the current mode count only when
// nothing was recorded.
void Pads::releasePad (int pad, int track)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    noteRepeatHolds[(size_t) pad].held = false;
    noteRepeat.padUp (pad);
    lightControllerPad (pad, 0.0f, false);

    const int fallbackPad = sixteenLevels.load() ? juce::jlimit (0, 15, sixteenLevelsPad.load()) : pad;
    const int d = resolvePadTrack (track);
    // Copied out under the slot list's lock so that the sampler can be called after that lock is
    // left.
    int e = -1, f = -1;
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        const auto p = (size_t) pad;
        e = padNotes.samplerPad[p];
        f = padNotes.samplerTrack[p];

        const int slotTrack = padNotes.slotTrack[p], slotNote = padNotes.slotNote[p];
        if (juce::isPositiveAndBelow (slotTrack, (int) trackSlots.getListLocked().size()) && slotNote >= 0)
            trackSlots.getListLocked()[(size_t) slotTrack]->noteOff (slotNote, 0);

        // The choke fields are left as they are: a released note can still ring, and a later hit
        // must be able to cut it.
        padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
        padNotes.samplerPad[p] = padNotes.samplerTrack[p] = -1;
    }

    // With 3 recorded and 5 as the current track, the release goes to sampler 3.
    f = juce::jlimit (0, 15, f < 0 ? d : f);
    padSamplers[(size_t) f].releasePad (e >= 0 ? e : fallbackPad);
}

// The slot list's lock must be held by the caller, as the list is read and the records are
// rewritten. Slot notes are cut by mute group, mono mode or explicit target; the sampler's own
// voices are cut only when applySamplerChoke is set, and that happens before the early return.
void Pads::applyPadChoke (int samplerPad, int deckPad, int sampleOffset, bool applySamplerChoke, int track)
{
    if (!juce::isPositiveAndBelow (samplerPad, 16))
        return;

    const int t = resolvePadTrack (track);
    auto& sampler = padSamplers[(size_t) t];
    if (applySamplerChoke)
        sampler.chokeForPad (samplerPad);

    // Read through the lock-free trigger words, so the sampler's lock is not waited for inside the
    // slot list's.
    const auto settings = sampler.getPadTrigger (samplerPad);
    const int group = settings.muteGroup;
    const bool mono = settings.mono;
    const bool anyTarget = std::any_of (std::begin (settings.muteTargets), std::end (settings.muteTargets),
                                        [] (int target) { return target >= 0; });
    if (group <= 0 && !mono && !anyTarget)
        return;

    // For the pad being hit only mono decides, so a poly pad lets its earlier note ring even when
    // it has a mute group. Another pad is cut if it shares a group above 0 or is listed as a
    // target: a hit in group 2 cuts a held pad of group 2, but two pads in group 0 leave each
    // other alone.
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
        // The members are references into padNotes, so resetting a record in the loop clears the
        // shared maps themselves.
        struct Record
        {
            int& track;
            int& note;
            int& pad;
        };
        // The first entry is the note still held, the second one that may ring on after its
        // release.
        Record records[] = { { padNotes.slotTrack[p], padNotes.slotNote[p], padNotes.samplerPad[p] },
                             { padNotes.chokeTrack[p], padNotes.chokeNote[p], padNotes.chokePad[p] } };

        for (auto& record : records)
        {
            if (!juce::isPositiveAndBelow (record.track, (int) trackSlots.getListLocked().size()) || record.note < 0)
                continue;

            // In 16-levels mode the deck pad is not the pad that sounded, so the rules are matched
            // against the recorded sampler pad. The deck index stands in when none is recorded.
            const int heldPad = record.pad >= 0 ? record.pad : i;
            if (!cuts (i, heldPad))
                continue;

            trackSlots.getListLocked()[(size_t) record.track]->releaseNoteNow (record.note, sampleOffset);
            record.track = record.note = record.pad = -1;
            // Stops a pending auto-release from acting on the note that was just cut.
            ++padNotes.noteGeneration[p];
        }
    }
}

// Either source is enough to mute: the track's mask, where pad 3 is bit value 8, or the sampler's
// own flag. A pad outside 0..15 reads as not muted.
bool Pads::isPadMuted (int track, int pad) const
{
    if (pad > 15 || pad < 0)
        return false;

    const int t = track < 0 ? 0 : juce::jmin (track, 15);
    return (padMuteMasks[(size_t) t].load() & (1u << pad)) != 0 || padSamplers[(size_t) t].isPadMuted (pad);
}

// Several pads can share a note. It counts as muted when at least one of them is muted and no
// unmuted one has a sample: with pad 2 muted and pad 9 unmuted with a sample, both on note 40, the
// answer is false. A note without pads is not muted.
bool Pads::isPadNoteMuted (int track, int note) const
{
    const int t = juce::jlimit (0, 15, track);
    const auto mask = padMuteMasks[(size_t) t].load();
    const auto& sampler = padSamplers[(size_t) t];
    bool muted = false;

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto trigger = sampler.getPadTrigger (pad);
        if (trigger.midiNote != note)
            continue;

        if ((mask & (1u << pad)) != 0 || trigger.muted)
            muted = true;
        else if (trigger.hasSample)
            return false;
    }

    return muted;
}

void Pads::setPadMuted (int track, int pad, bool muted)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    const int t = track < 0 ? 0 : juce::jmin (track, 15);
    auto& sampler = padSamplers[(size_t) t];
    const auto bit = (juce::uint16) (1u << pad);

    if (muted)
    {
        // Set first, so that a press arriving during the steps below is already turned away by
        // triggerPad.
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
        // isPadMuted checks the sampler's flag too, so clearing the mask bit alone could leave the
        // pad silent.
        if (sampler.isPadMuted (pad))
            sampler.unmutePad (pad);
    }
}

juce::uint16 Pads::getPadMuteMask (int track) const noexcept
{
    return padMuteMasks[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))].load();
}

// Replaces the mask only; unlike setPadMuted it fades no voices, ends no holds and leaves the
// samplers' own flags alone.
void Pads::setPadMuteMask (int track, juce::uint16 mask) noexcept
{
    padMuteMasks[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))].store (mask);
}

void Pads::clearPadMuteMasks() noexcept
{
    for (auto& mask : padMuteMasks)
        mask.store (0);
}

void Pads::stopAllPadVoices()
{
    for (auto& sampler : padSamplers)
        sampler.stopAllVoices();

    previewSampler.stopAllVoices();
}


// The masks and the active track are reset along with the pads, so the next successful load can
// claim the active track again.
void Pads::resetAllPadSamplers()
{
    for (auto& sampler : padSamplers)
        sampler.resetAllPads();

    previewSampler.resetAllPads();
    clearPadMuteMasks();
    activePadTrack.store (-1);
}

MpcPadSampler::LoadResult Pads::loadPadKitFile (int track, const juce::File& file,
                                                      const MpcPadSampler::XpmLoadOptions& options)
{
    const int t = juce::jlimit (0, 15, track);
    auto result = padSamplers[(size_t) t].loadXpmKit (file, options, formatManager);

    // The exchange succeeds only while activePadTrack is -1, so loading a kit does not switch away
    // from a track that is already active. A failed load claims nothing.
    int none = -1;
    if (result.success)
        activePadTrack.compare_exchange_strong (none, t);

    return result;
}

bool Pads::loadPadFromLibrary (int track, int pad, const juce::String& presetId)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return false;

    // The record is copied while the index is locked, so loading it onto the pad neither holds
    // that lock nor relies on a pointer into the index.
    std::optional<InstrumentPresetRecord> record;
    {
        const juce::ScopedLock sl (expansionIndex.getLock());
        if (const auto* found = expansionIndex.findPreset (presetId))
            record = *found;
    }
    // An unknown preset and one without zones both end here, before the pad is touched.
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

bool Pads::setPadSampleBuffer (int track, int pad, PadSampleData sample, juce::int64 sliceStart,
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

bool Pads::loadPadSampleFile (int track, int pad, const juce::File& file, const juce::String& name)
{
    if (!juce::isPositiveAndBelow (pad, 16))
        return false;

    // The qualifier is needed because this member hides the free function of the same name. At
    // most 120 seconds are decoded, on the calling thread, so this must not run on the audio
    // thread.
    auto sample = hxv::loadPadSampleFile (file, formatManager, 120.0);
    if (sample == nullptr)
        return false;

    // A root note above 127 keeps the pad's trigger note.
    const juce::int64 length = sample->getNumSamples();
    // The length was read beforehand because the sample is moved into this call.
    return setPadSampleBuffer (track, pad, std::move (sample), 0, length, name, 128);
}

// Makes a track the active one and, if its sampler is empty, fills it with the pads of the track
// that was active before. A track that already has a sample is left as it is.
void Pads::setActivePadSampler (int track)
{
    // A value outside 0..15 is stored too; getCurrentPadTrack then passes over it.
    const int old = activePadTrack.exchange (track);
    if (track > 15 || track < 0)
        return;

    auto& sampler = padSamplers[(size_t) track];
    if (sampler.hasAnySample())
        return;

    // An old value above 15 cannot index a sampler, so the deck's track is tried instead. A
    // negative one means there is no source, and the next test ends the call.
    int source = old;
    if (source > 15)
        source = padDeckTrack.load() <= 15 ? padDeckTrack.load() : -1;

    if (source < 0 || source == track || trackSlots.isTrackPadMode (source))
        return;

    if (padSamplers[(size_t) source].hasAnySample())
        sampler.copyPadsFrom (padSamplers[(size_t) source]);
}

// Plays one block of note-repeat events on the track slots at their sample offsets. An event with
// padVoice set can apply chokes here but sends no note to a slot.
void Pads::dispatchNoteRepeatEvents (const NoteRepeatEvent* events, int count)
{
    // The pad notes' records are shared with the pad hits of the message thread, under the slot list's lock.
    // While it is held, this block's notes still play; only their records, and the chokes they would
    // apply, are left out. A repeated note ends with its own note-off either way.
    const juce::ScopedTryLock records (trackSlots.getListLock());
    // Used only where deckPad is true, and that requires the lock to have been obtained.
    auto& padNotes = getNoteRecordsLocked();
    const bool keepRecords = records.isLocked();

    for (int k = 0; k < count; ++k)
    {
        const auto& e = events[k];
        const bool deckPad = keepRecords && juce::isPositiveAndBelow (e.deckPad, 16);

        // A hit cuts what its choke rules say, as a hit of the pad itself would.
        if (e.noteOn && keepRecords)
            applyPadChoke (e.samplerPad, e.deckPad, e.sampleOffset, ! e.padVoice, e.trackIndex);

        // Pad voices start inside their slot's render, at their offsets.
        auto* found = e.padVoice ? nullptr : trackSlots.getTrackSlot (e.trackIndex);

        if (found == nullptr)
            continue;

        auto& slot = *found;
        // Clamped only to form an index; an event from outside 0..15 still plays, but deckPad
        // keeps it out of the records of pads 0 and 15.
        const auto p = (size_t) juce::jlimit (0, 15, e.deckPad);

        if (e.noteOn)
        {
            slot.noteOn (e.note, e.velocity, e.sampleOffset);
            if (deckPad)
            {
                padNotes.samplerPad[p] = e.samplerPad;
                padNotes.samplerTrack[p] = e.trackIndex;
                padNotes.slotTrack[p] = padNotes.chokeTrack[p] = e.trackIndex;
                padNotes.slotNote[p] = padNotes.chokeNote[p] = e.note;
                padNotes.chokePad[p] = e.samplerPad;
                // An auto-release left over from an earlier direct press must not end this
                // repeated note.
                ++padNotes.noteGeneration[p];
            }
        }
        else
        {
            // Sent whether or not the records could be locked. The slot record is cleared only if
            // track and note both match, since a newer hit may own it by now, and the choke fields
            // stay so that the tail can still be cut.
            slot.noteOff (e.note, e.sampleOffset);
            // The hit has ended, so a later pad release must not end the same note again.
            if (deckPad && padNotes.slotTrack[p] == e.trackIndex && padNotes.slotNote[p] == e.note)
                padNotes.slotTrack[p] = padNotes.slotNote[p] = -1;
        }
    }
}
} // namespace hxv
