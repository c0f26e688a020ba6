/*
 * Routes note, program and controller events to a track's pad sampler or its instrument slot, and
 * holds the send settings. A note-on passes its gates in order: pending auto-stop, slot mute,
 * solo, then the pad stage, which chokes other pads before it may take the note, and last the
 * instrument. Program changes, wheel, controller and pressure events skip the mute and solo gates,
 * so they still reach a silenced track's slot.
 */
#include "engine/AudioEngine.h"

#include "dsp/MixLimits.h"
#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
//==============================================================================
void AudioEngine::setTrackSend (int track, int send, float level)
{
    // The list must not change between the range check and the write to the slot.
    const juce::ScopedLock sl (trackSlots.getListLock());
    if (!juce::isPositiveAndBelow (track, (int) trackSlots.getListLocked().size()))
        return;

    if (send == 0)
        trackSlots.getListLocked()[(size_t) track]->setSendALevel (level);
    else if (send == 1)
        trackSlots.getListLocked()[(size_t) track]->setSendBLevel (level);
}

void AudioEngine::setSendReturnGain (int send, float gain)
{
    if (send == 0)
        sendAReturnGain.store (Audio::limitMixGain (gain, sendAReturnGain.load()));
    else if (send == 1)
        sendBReturnGain.store (Audio::limitMixGain (gain, sendBReturnGain.load()));
}

float AudioEngine::getSendReturnGain (int send) const noexcept
{
    return send == 0 ? sendAReturnGain.load() : send == 1 ? sendBReturnGain.load() : 0.0f;
}

void AudioEngine::setSendReturnMuted (int send, bool muted)
{
    if (send == 0)
        sendAReturnMuted.store (muted);
    else if (send == 1)
        sendBReturnMuted.store (muted);
}

bool AudioEngine::isSendReturnMuted (int send) const noexcept
{
    // Any send but 0 and 1 counts as not muted.
    return send == 0 ? sendAReturnMuted.load() : send == 1 && sendBReturnMuted.load();
}

void AudioEngine::setSendReverbRoomSize (float value)
{
    // Stored after clamping, so the kept value matches what the reverb was given.
    sendReverbRoomSize = juce::jlimit (0.0f, 1.0f, value);
    sendReverb.setParameter ("room_size", sendReverbRoomSize);
}

void AudioEngine::setSendReverbDamping (float value)
{
    sendReverbDamping = juce::jlimit (0.0f, 1.0f, value);
    sendReverb.setParameter ("damping", sendReverbDamping);
}

//==============================================================================
// Player events: audio thread (or a seeking thread) with the player lock held.

void AudioEngine::noteOn (int track, int note, float velocity) { noteOnAt (track, note, velocity, 0); }

void AudioEngine::noteOff (int track, int note) { noteOffAt (track, note, 0); }

void AudioEngine::programChange (int track, int program, int bank)
{
    if (auto* slot = trackSlots.findTrackSlot (track))
        slot->programChange (program, bank);
}

// Note routing runs on the audio thread for the player and the repeats, and on the message and
// MIDI-input threads for live notes. It takes no lock: the player's tracks are the fast table's,
// the solo state is the slots' own count, the pads are read through their trigger words, and the
// slots and samplers take the notes through their lock-free rings.
void AudioEngine::noteOnAt (int track, int note, float velocity, int sampleOffset)
{
    // A pending auto-stop drops new notes, except while the live renderer is suspended.
    if (autoStopPending.load() && !liveRenderer.isSuspended())
        return;

    auto* slot = trackSlots.findTrackSlot (track);
    if (slot == nullptr || slot->isMuted())
        return;

    // Solo spans both kinds of track: a soloed audio track also silences every slot that is not
    // soloed itself.
    const bool anySolo = audioTrackEngine.anySolo() || trackSlots.getSoloedCount() > 0;
    if (anySolo && !slot->isSoloed())
        return;

    auto& sampler = pads.getSamplers()[(size_t) juce::jmin (track, 15)];
    const bool pad = slot->isPadMode();
    const bool loaded = sampler.hasAnySample();
    const int active = pads.getActivePadTrack();
    const int other = pads.getPadDeckTrack();

    // A muted pad note is dropped altogether. Only a note the sampler does not take goes on to the
    // instrument.
    const auto playPadFirst = [&]
    {
        if (pads.isPadNoteMuted (track, note))
            return;

        if (!sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f))
            slot->noteOn (note, velocity, sampleOffset);
    };

    // An active pad track below 0 means none, hence the sign test before the comparison.
    if (pad || loaded || (active >= 0 && track == active) || track == other)
    {
        const int hitPad = sampler.findPadByNote (note);
        if (hitPad >= 0)
        {
            const auto hit = sampler.getPadTrigger (hitPad);
            if (hit.muteGroup > 0 || hit.mono)
            {
                // Choking comes before the new note is started, so the hit does not cut itself
                // off. The sampler chokes its own voices; the loop then releases the same pads'
                // notes on the slot, because a pad the sampler could not play may be sounding on
                // the instrument.
                sampler.chokeForPad (hitPad);
                for (int i = 0; i < 16; ++i)
                {
                    // The hit pad is left alone unless it is mono, in which case its earlier note
                    // is ended too.
                    if (i == hitPad && !hit.mono)
                        continue;

                    const auto held = sampler.getPadTrigger (i);
                    const bool isTarget = std::find (hit.muteTargets.begin(), hit.muteTargets.end(), i)
                                          != hit.muteTargets.end();
                    // With pads 2 and 3 both in group 1, a hit on pad 2 releases pad 3's note.
                    // Group 0 means no group, so it never matches here.
                    if ((hit.muteGroup > 0 && held.muteGroup == hit.muteGroup) || isTarget || (i == hitPad && hit.mono))
                        slot->releaseNoteNow (held.midiNote, sampleOffset);
                }
            }
        }

        if (pad)
        {
            if (!pads.isPadNoteMuted (track, note))
                sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f);
            // Returns whether or not the sampler took the note, so a track in pad mode never
            // sounds its instrument from a note-on.
            return;
        }

        if (loaded)
        {
            playPadFirst();
            return;
        }
    }

    // From here on the track is not in pad mode and its sampler is empty, as both other cases have
    // returned. What remains decides whether a pad mute may still hold the note back from the
    // instrument.
    if (active < 0)
    {
        if (track == other && pads.isPadNoteMuted (track, note))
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

void AudioEngine::noteOffAt (int track, int note, int sampleOffset)
{
    // Note-offs pass mute and solo, so a note never hangs when they change while it sounds.
    if (juce::isPositiveAndBelow (track, 16) && pads.getSamplers()[(size_t) track].hadPadVoicesInLastBlock())
        pads.getSamplers()[(size_t) track].releaseNote (note);

    // Sent even when the sampler has just released the note, since the note-on may have gone to
    // either of them.
    if (auto* slot = trackSlots.findTrackSlot (track))
        slot->noteOff (note, sampleOffset);
}

void AudioEngine::pitchWheel (int track, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    // The track indexes the table directly, so the range check has to come first; an empty entry
    // drops the event.
    if (auto* slot = trackSlots.getFastTable()[(size_t) track])
        slot->pitchWheel (value, sampleOffset);
}

void AudioEngine::controller (int track, int number, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    if (auto* slot = trackSlots.getFastTable()[(size_t) track])
        slot->controllerChange (number, value, sampleOffset);
}

void AudioEngine::channelPressure (int track, float pressure, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    if (auto* slot = trackSlots.getFastTable()[(size_t) track])
        slot->channelPressure (pressure, sampleOffset);
}
} // namespace hxv
