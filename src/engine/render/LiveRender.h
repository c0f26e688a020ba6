#pragma once

/*  The engine's live render: the device callback's mix of the playing sources, the tracks, buses,
    sends and master, with its declicks, fades and meters.

    What it owns: the render's scratch buffers and this block's bus chain snapshots, the gain ramps
    of the audio file, the sends, the room reverb and the master, the room reverb and the master
    limiter, the stop fade and the declicks (start, seek, source switch, stop) with the last output
    they hold, the audio tracks' clock, the test tone's phase, the master's gain and mute, the master and send meters, whether
    the live output is suspended and how many renders are running.

    What it must never do: allocate, free, wait, log or take a lock the message thread holds (the
    slot list's lock is only ever tried). The message thread asks for a declick, a reset or a fade's
    end through the lock-free requests below; the render takes them up at its next block.

    Threads: renderBlock and renderDeviceBlock run on the device thread; prepare and release on the
    message thread while the device is stopped; the requests, meters and counts from any thread.
*/

#include "dsp/CombReverb.h"
#include "engine/core/LevelMeter.h"
#include "engine/render/MasterLimiter.h"
#include "engine/render/MixRender.h"
#include "engine/render/RenderParts.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace hxv
{
class TrackFxChain;

class LiveRender
{
public:
    explicit LiveRender (RenderParts engineParts);

    /** One block of the live output; audio thread. Blocks larger than the prepared size are
        rendered in pieces. */
    void renderBlock (const juce::AudioBuffer<float>* capturedInput, const juce::AudioSourceChannelInfo& info);
    /** The device callback's body: inputs, the render, mono or extra outputs. */
    void renderDeviceBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                            int numSamples);
    /** Sizes the buffers for blocks of up to max(2048, 2 * block) and resets the render's state. */
    void prepare (int samplesPerBlockExpected, double newSampleRate);
    void release();

    float getMasterLevel() const noexcept { return masterLevel.load (std::memory_order_relaxed); }
    float getMasterPeak() const noexcept { return masterPeak.load (std::memory_order_relaxed); }
    const StereoMeter& getMasterMeters() const noexcept { return masterMeters; }
    const StereoMeter& getSendAMeters() const noexcept { return sendAMeters; }
    const StereoMeter& getSendBMeters() const noexcept { return sendBMeters; }
    /** The send return meters, and with includeMaster the master meters and levels too. */
    void clearMeters (bool includeMaster) noexcept;

    /** The master's gain and mute, which the live render ramps to and an offline render copies. */
    void setMasterGain (float gain) noexcept { masterGain.store (gain); }
    float getMasterGain() const noexcept { return masterGain.load(); }
    void setMasterMuted (bool muted) noexcept { masterMuted.store (muted); }
    bool isMasterMuted() const noexcept { return masterMuted.load(); }
    /** The gain the master heads for: zero while muted. */
    float getMasterTarget() const noexcept { return isMasterMuted() ? 0.0f : getMasterGain(); }

    /** While suspended the device gets silence and the render does not run. */
    void setSuspended (bool suspended) noexcept { liveOutputSuspended.store (suspended); }
    bool isSuspended() const noexcept { return liveOutputSuspended.load(); }
    int getRendersInProgress() const noexcept { return rendersInProgress.load(); }

    // Requests of the transport, taken up by the next block.
    int getStopFadeMode() const noexcept { return stopFadeMode.load(); }
    /** Ends a fade to stop and lets the next one post its stop again. */
    void cancelStopFade() noexcept
    {
        stopFadeMode.store (0);
        autoStopMessagePosted.store (false);
    }
    /** Rings out the last output held, as the transport stops or pauses. */
    void requestStopDeclick() noexcept
    {
        stopDeclickCancel.store (false);
        stopDeclickRequest.store (true);
    }
    void cancelStopDeclick() noexcept
    {
        stopDeclickRequest.store (false);
        stopDeclickCancel.store (true);
    }
    /** The next playing block counts as a start: it ramps in, and no seek declick is pending. */
    void rearmPlayStart() noexcept
    {
        playStartRearm.store (true);
        seekDeclickRequest.store (false);
    }
    void requestSeekDeclick() noexcept { seekDeclickRequest.store (true); }
    void requestDspReset() noexcept { dspResetRequest.store (true); }
    void requestAudioFileRampReset() noexcept { audioFileRamp.resetRequest.store (true); }
    void requestRampResets() noexcept;
    /** Clears the limiter, reverbs, sends and chains now; only while no render runs. */
    void resetDsp() noexcept;
    void resetTestTone() noexcept { testTonePhase = 0.0; }

    /** After an offline render drove the engine: the room and limiter cleared, then set up again
        for the device's rate and block. */
    void clearAfterOfflineRender() noexcept;
    void prepareAfterOfflineRender (double rate, int block);

private:
    std::atomic<float> masterGain { 1.0f };
    std::atomic<bool> masterMuted { false };

    using RenderGain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A 12 ms gain ramp with the rate it was set up for; set up afresh on a reset request. */
    struct RenderGainRamp
    {
        RenderGain value;
        double preparedRate = 0.0;
        bool ready = false;
        std::atomic<bool> resetRequest { true };

        void setTarget (float target, double rate) noexcept;
    };

    struct MixRamps
    {
        RenderGain master, sendA, sendB;
        double preparedRate = 0.0;
        bool ready = false;
        std::atomic<bool> resetRequest { true };
    };

    /** Runs the stop that ends an automatic fade, on the message thread, from a message posted
        without allocating. */
    struct AutoStopTrigger : public juce::AsyncUpdater
    {
        explicit AutoStopTrigger (RenderParts& p) : parts (p) {}
        ~AutoStopTrigger() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        RenderParts& parts;
    };

    void resetState() noexcept;
    void beginAutoStopFade (int& fadeMode) noexcept;
    void noteWrap() noexcept;
    void renderSpan (const juce::AudioBuffer<float>* capturedInput, const juce::AudioSourceChannelInfo& info);

    RenderParts parts;
    juce::AudioBuffer<float> mixScratch, midiScratch, chainScratch, drumsBusBuffer, bassBusBuffer, melodicBusBuffer;
    juce::MidiBuffer emptyMidi;
    juce::AudioBuffer<float> sendABuffer, sendBBuffer;
    MasterLimiter masterLimiter;
    std::atomic<bool> liveOutputSuspended { false };
    std::atomic<int> rendersInProgress { 0 };
    std::atomic<float> masterLevel { 0.0f }, masterPeak { 0.0f };
    StereoMeter masterMeters, sendAMeters, sendBMeters;

    std::atomic<double> testTonePhase { 0.0 };
    std::atomic<bool> autoStopMessagePosted { false };
    std::atomic<int> stopFadeMode { 0 };
    int stopFadeRemaining = 0, stopFadeLength = 0;
    std::atomic<bool> stopDeclickRequest { false }, stopDeclickCancel { false };
    int stopDeclickRemaining = 0, stopDeclickLength = 0;
    std::array<float, 2> stopDeclickHeld {}, lastOutput {}, declickHeld {};
    bool previousBlockUsedAudioFile = false, previousBlockPlaying = false;
    std::atomic<bool> playStartRearm { true }, seekDeclickRequest { false }, dspResetRequest { false };
    int declickFadeInRemaining = 0, declickFadeInLength = 0, declickHoldRemaining = 0, declickHoldLength = 0;
    double audioTrackClock = 0.0;
    bool audioTrackClockValid = false;
    RenderGainRamp audioFileRamp, roomReverbRamp;
    MixRamps mixRamps;
    Audio::CombReverb roomReverb;
    bool roomReverbActive = false;
    MixRender::SendReturn sendAReturnState, sendBReturnState;
    int renderCapacity = 2048;
    juce::AudioBuffer<float> captureScratch, deviceScratch;
    std::array<std::shared_ptr<TrackFxChain>, 4> renderBusChains; // this block's snapshots; audio thread
    std::array<bool, 16> auditionRendered {}; // tracks the audition-only render played this block
    AutoStopTrigger autoStopTrigger { parts };

    JUCE_DECLARE_NON_COPYABLE (LiveRender)
};
} // namespace hxv
