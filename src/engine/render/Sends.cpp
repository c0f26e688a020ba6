/*
 * Keeps the gain, mute and reverb shape of the two send returns and sets up the reverb and delay
 * behind them. Return gains and mutes are atomics, while a track's send level goes to its slot
 * under the slot list's lock. The shape is stored beside the processors, so prepare can set both
 * effects up from it again at another rate.
 */
#include "engine/render/Sends.h"

#include "dsp/MixLimits.h"
#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
// The body runs after the member initialisers, so prepare already reads the default shape here.
Sends::Sends (TrackSlots& slots) : trackSlots (slots) { prepare (44100.0, 2048); }

void Sends::setTrackSend (int track, int send, float level)
{
    // Held across the range check and the indexing, so both see the same list.
    const juce::ScopedLock sl (trackSlots.getListLock());
    if (!juce::isPositiveAndBelow (track, (int) trackSlots.getListLocked().size()))
        return;

    if (send == 0)
        trackSlots.getListLocked()[(size_t) track]->setSendALevel (level);
    else if (send == 1)
        trackSlots.getListLocked()[(size_t) track]->setSendBLevel (level);
}

void Sends::setSendReturnGain (int send, float gain)
{
    if (send == 0)
        sendAReturnGain.store (Audio::limitMixGain (gain, sendAReturnGain.load()));
    else if (send == 1)
        sendBReturnGain.store (Audio::limitMixGain (gain, sendBReturnGain.load()));
}

float Sends::getSendReturnGain (int send) const noexcept
{
    return send == 0 ? sendAReturnGain.load() : send == 1 ? sendBReturnGain.load() : 0.0f;
}

void Sends::setSendReturnMuted (int send, bool muted)
{
    if (send == 0)
        sendAReturnMuted.store (muted);
    else if (send == 1)
        sendBReturnMuted.store (muted);
}

bool Sends::isSendReturnMuted (int send) const noexcept
{
    // An unknown send reads as unmuted, but its gain reads as 0, so getSendReturnTarget still
    // gives 0 for it.
    return send == 0 ? sendAReturnMuted.load() : send == 1 && sendBReturnMuted.load();
}

void Sends::setSendReverbRoomSize (float value)
{
    // The clamped value is what is stored, so the getter, the processor and a later prepare agree.
    sendReverbRoomSize = juce::jlimit (0.0f, 1.0f, value);
    sendReverb.setParameter ("room_size", sendReverbRoomSize);
}

void Sends::setSendReverbDamping (float value)
{
    sendReverbDamping = juce::jlimit (0.0f, 1.0f, value);
    sendReverb.setParameter ("damping", sendReverbDamping);
}

MixRender::SendShape Sends::getSendShape() const noexcept
{
    return { sendReverbRoomSize, sendReverbDamping, sendDelayTimeMs, sendDelayFeedback };
}

int Sends::getDelayTailSamples (double rate) const noexcept
{
    // Delay time plus a quarter second, and at least half a second: 250 ms gives 0.5 s, which is
    // 22050 samples at 44100 Hz.
    return (int) (juce::jmax (sendDelayTimeMs * 0.001 + 0.25, 0.5) * rate);
}

void Sends::prepare (double rate, int maxBlock)
{
    MixRender::setUpSendEffects (sendReverb, sendDelay, getSendShape(), rate, maxBlock);
}

void Sends::reset()
{
    sendReverb.reset();
    sendDelay.reset();
}
} // namespace hxv
