#pragma once

/*  The engine's two send returns.

    What it owns: the returns' gains and mutes (send A a reverb, send B a delay), the live
    render's reverb and delay processors and the shape they are set up with. A track's send
    levels live on its slot; this part sets them.

    What it must never do: let the render wait on a setter; the gains and mutes are atomics, and
    the reverb's shape is set on the message thread through the processor's own parameters.

    Threads: set from the message thread; the live render reads the gains and mutes and runs the
    processors on the device thread; an offline render reads the shape and gains for its copies.
*/

#include "dsp/DelayProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "engine/render/MixRender.h"
#include "engine/slots/TrackSlots.h"

#include <atomic>

namespace hxv
{
class Sends
{
public:
    static constexpr float defaultSendReverbRoomSize = 0.62f, defaultSendReverbDamping = 0.45f;

    /** The processors start set up for 44100 Hz, so a render before any device has them. */
    explicit Sends (TrackSlots& slots);

    /** Send 0 is A, 1 is B; another send changes nothing. */
    void setTrackSend (int track, int send, float level);
    void setSendReturnGain (int send, float gain);
    float getSendReturnGain (int send) const noexcept;
    void setSendReturnMuted (int send, bool muted);
    bool isSendReturnMuted (int send) const noexcept;
    /** The gain a return heads for: zero while muted. */
    float getSendReturnTarget (int send) const noexcept { return isSendReturnMuted (send) ? 0.0f : getSendReturnGain (send); }
    void setSendReverbRoomSize (float value);
    void setSendReverbDamping (float value);
    float getSendReverbRoomSize() const noexcept { return sendReverbRoomSize; }
    float getSendReverbDamping() const noexcept { return sendReverbDamping; }
    MixRender::SendShape getSendShape() const noexcept;
    /** The longest the delay return may ring past its input at the rate, in samples. */
    int getDelayTailSamples (double rate) const noexcept;

    //==============================================================================
    // For the live render
    Audio::ReverbProcessor& getSendReverb() noexcept { return sendReverb; }
    Audio::DelayProcessor& getSendDelay() noexcept { return sendDelay; }
    void prepare (double rate, int maxBlock);
    void reset();

private:
    TrackSlots& trackSlots;
    Audio::ReverbProcessor sendReverb;
    Audio::DelayProcessor sendDelay;
    std::atomic<float> sendAReturnGain { 1.0f }, sendBReturnGain { 1.0f };
    std::atomic<bool> sendAReturnMuted { false }, sendBReturnMuted { false };
    float sendReverbRoomSize = defaultSendReverbRoomSize, sendReverbDamping = defaultSendReverbDamping;
    float sendDelayTimeMs = 250.0f, sendDelayFeedback = 0.38f;
};
} // namespace hxv
