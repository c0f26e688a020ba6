#include "engine/AudioEngine.h"

#include "dsp/MixLimits.h"
#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
TrackInstrumentSlot* AudioEngine::addTrackSlot (const juce::String& name)
{
    const juce::ScopedLock sl (slotListLock);
    const int index = (int) slots.size();
    auto slot = std::make_unique<TrackInstrumentSlot> (index, name, formatManager);

    if (index < 16)
        slot->bindPadSampler (&padSamplers[(size_t) index]);

    slot->bindSoloCount (&soloedSlotCount);

    if (sampleRate.load() > 0.0)
        slot->prepareToPlay (sampleRate.load(), blockSize.load());

    auto* raw = slot.get();
    slots.push_back (std::move (slot));
    if (index < 16)
        fastSlots[(size_t) index] = raw;

    republishSlotsLocked();
    return raw;
}

void AudioEngine::republishSlotsLocked()
{
    auto list = std::make_unique<SlotList>();
    list->reserve (slots.size());

    for (const auto& slot : slots)
        list->push_back (slot.get());

    publishedSlots.publish (std::move (list));
}

TrackInstrumentSlot* AudioEngine::publishedSlot (int track) const noexcept
{
    return publishedSlots.read ([track] (const SlotList* list) -> TrackInstrumentSlot*
                                {
                                    return list != nullptr && juce::isPositiveAndBelow (track, (int) list->size())
                                               ? (*list)[(size_t) track]
                                               : nullptr;
                                });
}

// Lookups read the published list, so a fader step never meets a writer's lock.
TrackInstrumentSlot* AudioEngine::getTrackSlot (int track) const { return publishedSlot (track); }

int AudioEngine::getTrackSlotCount() const
{
    return publishedSlots.read ([] (const SlotList* list) { return list != nullptr ? (int) list->size() : 0; });
}

TrackInstrumentSlot* AudioEngine::findTrackSlot (int index) const
{
    if (juce::isPositiveAndBelow (index, 16))
        return fastSlots[(size_t) index];

    return getTrackSlot (index);
}

void AudioEngine::ensureTrackSlot (int track, bool padMode)
{
    if (track < 0)
        return;

    if (padMode)
        while (track >= getTrackSlotCount())
            addTrackSlot ("Track " + juce::String (getTrackSlotCount() + 1));

    if (auto* slot = getTrackSlot (track))
        slot->setPadMode (padMode);
}

bool AudioEngine::isTrackPadMode (int track) const
{
    const juce::ScopedLock sl (slotListLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) && slots[(size_t) track]->isPadMode();
}

MpcPadSampler& AudioEngine::getPadSampler (int track) noexcept
{
    return padSamplers[(size_t) (track < 0 ? 0 : juce::jmin (track, 15))];
}

int AudioEngine::getCurrentPadTrack() const noexcept
{
    const int deck = padDeckTrack.load();
    if (juce::isPositiveAndBelow (deck, 16))
        return deck;

    const int active = activePadTrack.load();
    return juce::isPositiveAndBelow (active, 16) ? active : 0;
}

//==============================================================================
// The first sixteen tracks are reached through the fast table; the list lock is kept for the
// calls that read the slot's synthesiser state.

bool AudioEngine::getSynthScopeSamples (int track, float* destination, int count)
{
    if (destination == nullptr || count <= 0)
        return false;

    SlotReader reader (slotReaders);
    const juce::ScopedLock sl (slotListLock);
    if (juce::isPositiveAndBelow (track, (int) slots.size()))
        return slots[(size_t) track]->getSynthScopeSamples (destination, count);

    std::fill (destination, destination + count, 0.0f);
    return false;
}

juce::String AudioEngine::getTrackSynthDeepParamsJson (int track) const
{
    const juce::ScopedLock sl (slotListLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getSynthDeepParamsJson()
                                                                : juce::String();
}

bool AudioEngine::setTrackSynthDeepParamsJson (int track, const juce::String& json)
{
    auto* slot = findTrackSlot (track);
    return slot != nullptr && slot->setSynthDeepParamsJson (json);
}

DrumVoiceSettings AudioEngine::getTrackDrumVoiceSettings (int track, int voice) const
{
    const juce::ScopedLock sl (slotListLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDrumVoiceSettings (voice)
                                                                : DrumVoiceSettings {};
}

void AudioEngine::setTrackDrumVoiceSettings (int track, int voice, const DrumVoiceSettings& settings)
{
    if (auto* slot = findTrackSlot (track))
        slot->setDrumVoiceSettings (voice, settings);
}

float AudioEngine::getTrackSynthParameter (int track, int index) const
{
    const juce::ScopedLock sl (slotListLock);
    if (!juce::isPositiveAndBelow (track, (int) slots.size()) || !slots[(size_t) track]->hasBuiltInSynth())
        return 0.0f;

    return slots[(size_t) track]->getSynthParameter (index);
}

void AudioEngine::setTrackSynthParameter (int track, int index, float value)
{
    if (auto* slot = findTrackSlot (track))
        slot->setSynthParameter (index, value);
}

bool AudioEngine::setTrackMacro (int track, int macro, float value)
{
    auto* slot = findTrackSlot (track);
    return slot != nullptr && slot->setMacro (macro, value);
}

void AudioEngine::setTrackMacros (int track, const float values[8])
{
    if (auto* slot = findTrackSlot (track))
        slot->setMacros (values);
}

void AudioEngine::resetTrackMacrosToPreset (int track)
{
    if (auto* slot = findTrackSlot (track))
        slot->resetMacrosToPreset();
}

float AudioEngine::getDefaultSynthParameter (int track, int param) const
{
    const juce::ScopedLock sl (slotListLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDefaultVoiceParameter (param)
                                                                : 0.0f;
}

void AudioEngine::setDefaultSynthParameter (int track, int param, float value)
{
    if (auto* slot = getTrackSlot (track))
        slot->setDefaultVoiceParameter (param, value);
}

int AudioEngine::getDefaultSynthWaveform (int track) const
{
    const juce::ScopedLock sl (slotListLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDefaultWaveform() : 0;
}

void AudioEngine::setDefaultSynthWaveform (int track, int waveform)
{
    if (auto* slot = getTrackSlot (track))
        slot->setDefaultWaveform (waveform);
}

//==============================================================================
void AudioEngine::setTrackSend (int track, int send, float level)
{
    const juce::ScopedLock sl (slotListLock);
    if (!juce::isPositiveAndBelow (track, (int) slots.size()))
        return;

    if (send == 0)
        slots[(size_t) track]->setSendALevel (level);
    else if (send == 1)
        slots[(size_t) track]->setSendBLevel (level);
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
    return send == 0 ? sendAReturnMuted.load() : send == 1 && sendBReturnMuted.load();
}

void AudioEngine::setSendReverbRoomSize (float value)
{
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
    SlotReader reader (slotReaders);
    if (auto* slot = findTrackSlot (track))
        slot->programChange (program, bank);
}

bool AudioEngine::isPadNoteMuted (int track, int note) const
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

// Note routing runs on the audio thread for the player and the repeats, and on the message and
// MIDI-input threads for live notes. It takes no lock: the player's tracks are the fast table's,
// the solo state is the slots' own count, the pads are read through their trigger words, and the
// slots and samplers take the notes through their lock-free rings.
void AudioEngine::noteOnAt (int track, int note, float velocity, int sampleOffset)
{
    if (autoStopPending.load() && !liveRenderer.isSuspended())
        return;

    SlotReader reader (slotReaders);
    auto* slot = findTrackSlot (track);
    if (slot == nullptr || slot->isMuted())
        return;

    const bool anySolo = audioTrackEngine.anySolo() || soloedSlotCount.load() > 0;
    if (anySolo && !slot->isSoloed())
        return;

    auto& sampler = padSamplers[(size_t) juce::jmin (track, 15)];
    const bool pad = slot->isPadMode();
    const bool loaded = sampler.hasAnySample();
    const int active = activePadTrack.load();
    const int other = padDeckTrack.load();

    const auto playPadFirst = [&]
    {
        if (isPadNoteMuted (track, note))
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
            if (hit.muteGroup > 0 || hit.mono)
            {
                sampler.chokeForPad (hitPad);
                for (int i = 0; i < 16; ++i)
                {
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

        if (pad)
        {
            if (!isPadNoteMuted (track, note))
                sampler.triggerNote (note, velocity, 0.0f, -1.0f, -1.0f);
            return;
        }

        if (loaded)
        {
            playPadFirst();
            return;
        }
    }

    if (active < 0)
    {
        if (track == other && isPadNoteMuted (track, note))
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
    if (juce::isPositiveAndBelow (track, 16) && padSamplers[(size_t) track].hadPadVoicesInLastBlock())
        padSamplers[(size_t) track].releaseNote (note);

    SlotReader reader (slotReaders);
    if (auto* slot = findTrackSlot (track))
        slot->noteOff (note, sampleOffset);
}

void AudioEngine::pitchWheel (int track, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    SlotReader reader (slotReaders);
    if (auto* slot = fastSlots[(size_t) track])
        slot->pitchWheel (value, sampleOffset);
}

void AudioEngine::controller (int track, int number, int value, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    SlotReader reader (slotReaders);
    if (auto* slot = fastSlots[(size_t) track])
        slot->controllerChange (number, value, sampleOffset);
}

void AudioEngine::channelPressure (int track, float pressure, int sampleOffset)
{
    if (!juce::isPositiveAndBelow (track, 16))
        return;

    SlotReader reader (slotReaders);
    if (auto* slot = fastSlots[(size_t) track])
        slot->channelPressure (pressure, sampleOffset);
}
} // namespace hxv
