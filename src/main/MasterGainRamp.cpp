/*
 * Fades the engine's master gain along a smoothstep, one caller-driven step at a time. Before each
 * step the engine's gain is compared with the value last written, so a change made elsewhere ends
 * the fade instead of being overwritten. start() and step() need times from the same clock.
 */
#include "main/MasterGainRamp.h"

#include "engine/AudioEngine.h"
#include "dsp/MixLimits.h"
#include "util/ThreadChecks.h"

namespace
{
float limitGain (float gain) { return juce::jlimit (0.0f, Audio::maxMixGain, gain); }
} // namespace

void MasterGainRamp::start (float from, float to, double nowMs)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    fromGain = from;
    toGain = to;
    // The first step compares the engine with this value, so the caller also sets the engine to
    // the limited start gain.
    lastGain = limitGain (from);
    startMs = nowMs;
    active = true;
}

bool MasterGainRamp::step (hxv::AudioEngine& engine, double nowMs)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!active)
        return false;

    if (std::abs (engine.getLiveRender().getMasterGain() - lastGain) > outsideChangeTolerance)
    {
        active = false;
        return false;
    }

    const auto t = (float) juce::jlimit (0.0, 1.0, (nowMs - startMs) / durationMs);
    // From 0.2 to 0.8, t = 0.25 (100 ms) weighs 0.15625 and gives 0.29375.
    const auto gain = fromGain + (toGain - fromGain) * t * t * (3.0f - 2.0f * t);

    // What was written, so the next step compares the engine with the ramp's own value.
    lastGain = limitGain (t >= 1.0f ? toGain : gain);
    engine.getLiveRender().setMasterGain (lastGain);

    if (t >= 1.0f)
        active = false;

    return active;
}

void MasterGainRamp::saveGain (float gain) noexcept
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    savedGain = gain;
    overridden = true;
}

void MasterGainRamp::restoreSavedGain (hxv::AudioEngine& engine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!overridden)
        return;

    engine.getLiveRender().setMasterGain (limitGain (savedGain));
    overridden = false;
}
