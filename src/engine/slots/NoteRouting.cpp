/*
 * Decides for each note whether a track's pad sampler or its instrument slot sounds it, and sends
 * the matching release the same way. Previews and timed notes ask playsPads and fall back to the
 * audition voice or the slot, while played notes go through noteOnAt, which adds mute, solo and
 * pad choking. Note-offs are deliberately wider than note-ons, because the state that chose the
 * destination may have changed in between. Wheel, controller and pressure messages go to the slot
 * alone.
 */
#include "engine/slots/NoteRouting.h"

#include "engine/pads/Pads.h"
#include "engine/render/LiveRender.h"
#include "engine/slots/Audition.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/AudioTrackEngine.h"

namespace hxv
{
// The range test matters because callers pass findPadByNote's result directly, and that is
// negative when no pad has the note.
void NoteRouting::setControllerPadLit (int pad, float velocity, bool lit)
{
    if (juce::isPositiveAndBelow (pad, 16))
        links.controller.setPadLit (pad, velocity, lit);
}

// The list lock is held for the slots' loop only and released before the audition, pads and
// controller are reached.
void NoteRouting::stopAllPadActivity()
{
    links.pads.releaseAllHolds();

    {
        const juce::ScopedLock sl (links.slots.getListLock());
        for (auto& slot : links.slots.getListLocked())
            slot->allNotesOff (false);
    }

    links.audition.stopAllPreviewNotes();
    links.pads.stopAllPadVoices();
    links.pads.clearNoteRecords();

    // The controller output's lock is never held together with the slot list's.
    links.controller.clearLitPads();
    if (links.controller.isConnected())
        links.controller.refreshAllLeds();
}

// Pad mode always wins. With perNoteTest the note must hit a pad that has a sample, except on the
// active pad track, where any sample is enough. Say track 2 has a sample only on the pad for note
// 36: note 60 is then true only if track 2 is active, whereas without perNoteTest it is true
// regardless.
bool NoteRouting::playsPads (int track, int note, bool perNoteTest)
{
    const int t = juce::jlimit (0, 15, track);
    auto& sampler = links.pads.getSamplers()[(size_t) t];

    if (links.slots.isTrackPadMode (t))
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

    return t == links.pads.getActivePadTrack() && sampler.hasAnySample();
}

void NoteRouting::previewNoteOrPad (int track, int note, float velocity)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);
    // The floor of 0.05 keeps a very soft preview audible.
    velocity = juce::jlimit (0.05f, 1.0f, velocity);

    if (playsPads (track, note, true))
    {
        if (links.pads.isNoteMutedOnPadTrack (track, note))
            return;

        auto& sampler = links.pads.getSamplers()[(size_t) track];
        // The pad lights only if the sampler took the note. If it did not, a pad-mode track stays
        // silent and any other track goes on to the audition voice.
        if (sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            setControllerPadLit (sampler.findPadByNote (note), velocity, true);
            return;
        }

        if (links.slots.isTrackPadMode (track))
            return;
    }

    links.audition.previewNote (track, note, velocity, false);
}

void NoteRouting::previewNoteOff (int track, int note)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    note = juce::jlimit (0, 127, note);

    if (playsPads (track, note, true))
    {
        auto& sampler = links.pads.getSamplers()[(size_t) track];
        sampler.releaseNote (note);
        const int pad = sampler.findPadByNote (note);
        setControllerPadLit (pad, 0.0f, false);

        // An empty pad on a track outside pad mode does not end here: its note-on may have gone to
        // the audition voice, which still has to be stopped.
        if (links.slots.isTrackPadMode (track) || (pad >= 0 && sampler.padHasSample (pad)))
            return;
    }

    links.audition.stopPreviewNotes (track);
}

void NoteRouting::playNoteForDuration (int track, int note, float velocity, float seconds)
{
    const int duration = links.audition.timedNoteMilliseconds (seconds);
    const int t = juce::jlimit (0, 15, track);

    if (playsPads (t, note, false))
    {
        if (links.pads.isNoteMutedOnPadTrack (t, note))
            return;

        if (links.pads.getSamplers()[(size_t) t].triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
        {
            // The note and track are captured by value, and this object must still exist when the
            // delay runs out.
            links.scheduleAfterDelay (duration, [this, t, note] { links.pads.getSamplers()[(size_t) t].releaseNote (note); });
            return;
        }

        if (links.slots.isTrackPadMode (t))
            return;
    }

    if (auto* slot = links.slots.getTrackSlot (track))
        slot->noteOn (note, velocity, 0);

    // The slot is looked up again at the end instead of keeping its pointer, since the track may
    // be gone by then.
    links.scheduleAfterDelay (duration,
                              [this, track, note]
                              {
                                  if (auto* slot = links.slots.getTrackSlot (track))
                                      slot->noteOff (note, 0);
                              });
}

//==============================================================================
void NoteRouting::noteOn (int track, int note, float velocity) { noteOnAt (track, note, velocity, 0); }

void NoteRouting::noteOff (int track, int note) { noteOffAt (track, note, 0); }

void NoteRouting::programChange (int track, int program, int bank)
{
    if (auto* slot = links.slots.findTrackSlot (track))
        slot->programChange (program, bank);
}

// Note routing runs on the audio thread for the player and the repeats, and on the message and
// MIDI-input threads for live notes. It takes no lock: the player's tracks are the fast table's,
// the solo state is the slots' own count, the pads are read through their trigger words, and the
// slots and samplers take the notes through their lock-free rings.
void NoteRouting::noteOnAt (int track, int note, float velocity, int sampleOffset)
{
    if (links.autoStopPending.load() && !links.liveRender.isSuspended())
        return;

    auto* slot = links.slots.findTrackSlot (track);
    if (slot == nullptr || slot->isMuted())
        return;

    // Solo is shared between audio tracks and instrument slots: soloing an audio track silences
    // every slot that is not soloed itself.
    const bool anySolo = links.audioTracks.anySolo() || links.slots.getSoloedCount() > 0;
    if (anySolo && !slot->isSoloed())
        return;

    auto& sampler = links.pads.getSamplers()[(size_t) juce::jmin (track, 15)];
    const bool pad = slot->isPadMode();
    const bool loaded = sampler.hasAnySample();
    const int active = links.pads.getActivePadTrack();
    const int other = links.pads.getPadDeckTrack();

    // A muted pad swallows the note entirely; it does not pass to the instrument. Otherwise the
    // instrument plays only what the sampler does not take.
    const auto playPadFirst = [&]
    {
        if (links.pads.isPadNoteMuted (track, note))
            return;

        if (!sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
            slot->noteOn (note, velocity, sampleOffset);
    };

    if (pad || loaded || (active >= 0 && track == active) || track == other)
    {
        const int hitPad = sampler.findPadByNote (note);
        if (hitPad >= 0)
        {
            const auto hit = sampler.getPadTrigger (hitPad);
            // Choking comes before the trigger, so the new hit is not cut by its own choke. The
            // sampler's voices and the slot's notes are released separately, as a pad's note may
            // be sounding in either.
            if (hit.muteGroup > 0 || hit.mono)
            {
                sampler.chokeForPad (hitPad);
                for (int i = 0; i < 16; ++i)
                {
                    // The struck pad is spared unless it is mono. If pads 3 and 5 share mute group
                    // 1 and pad 3 is hit, pad 5's note is released and pad 3's is not; were pad 3
                    // mono, its own earlier note would end too.
                    if (i == hitPad && !hit.mono)
                        continue;

                    const auto held = sampler.getPadTrigger (i);
                    const bool isTarget = std::find (hit.muteTargets.begin(), hit.muteTargets.end(), i)
                                          != hit.muteTargets.end();
                    if ((hit.muteGroup > 0 && held.muteGroup == hit.muteGroup) || isTarget || (i == hitPad && hit.mono))
                        slot->releaseNoteNow (held.midiNote, sampleOffset);
                }
            }
        }

        // In pad mode the instrument is never a fallback, so a note without a playable pad is
        // silent.
        if (pad)
        {
            if (!links.pads.isPadNoteMuted (track, note))
                sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f);
            return;
        }

        if (loaded)
        {
            playPadFirst();
            return;
        }
    }

    // From here on the track is not in pad mode and its sampler is empty, so the instrument
    // normally plays. What remains is the pad mute, which is still honoured on the active pad
    // track, or on the deck's track when none is active.
    if (active < 0)
    {
        if (track == other && links.pads.isPadNoteMuted (track, note))
            return;

        slot->noteOn (note, velocity, sampleOffset);
    }
    else if (track == active)
    {
        playPadFirst();
    }
    else
    {
        slot->noteOn (note, velocity, sampleOffset);
    }
}

// Both destinations get the release, since the track may have changed between pads and instrument
// after the note began. The sampler is skipped when it had no pad voices in the last block.
void NoteRouting::noteOffAt (int track, int note, int sampleOffset)
{
    // Note-offs pass mute and solo, so a note never hangs when they change while it sounds.
    if (juce::isPositiveAndBelow (track, 16) && links.pads.getSamplers()[(size_t) track].hadPadVoicesInLastBlock())
        links.pads.getSamplers()[(size_t) track].releaseNote (note);

    if (auto* slot = links.slots.findTrackSlot (track))
        slot->noteOff (note, sampleOffset);
}

// The range check guards the table index, and an empty entry drops the message. Mute and solo are
// not consulted, so the slot's wheel position stays current while it is silent.
void NoteRouting::pitchWheel (int track, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    if (auto* slot = links.slots.getFastTable()[(size_t) track])
        slot->pitchWheel (value, sampleOffset);
}

void NoteRouting::controller (int track, int number, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    if (auto* slot = links.slots.getFastTable()[(size_t) track])
        slot->controllerChange (number, value, sampleOffset);
}

void NoteRouting::channelPressure (int track, float pressure, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    if (auto* slot = links.slots.getFastTable()[(size_t) track])
        slot->channelPressure (pressure, sampleOffset);
}
} // namespace hxv
