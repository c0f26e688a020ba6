#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
class AudioEngine;
}

/** The master-gain fade of the Live Mix / Master WAV switch: a 400 ms smoothstep that the main
    timer advances, which gives way as soon as someone else moves the gain. Also keeps the gain
    to put back when a reference overrode it. Message thread only. */
class MasterGainRamp
{
public:
    static constexpr double durationMs = 400.0;
    static constexpr float outsideChangeTolerance = 0.03f;

    void start (float from, float to, double nowMs);
    /** One timer step; false once the ramp is over (finished or given way). */
    bool step (hxv::AudioEngine& engine, double nowMs);

    bool isActive() const noexcept { return active; }

    /** Remembers the gain a reference is about to override. */
    void saveGain (float gain) noexcept;
    /** Puts the saved gain back when it was overridden. */
    void restoreSavedGain (hxv::AudioEngine& engine);
    bool isGainOverridden() const noexcept { return overridden; }

    /** The monotonic clock the ramp runs on, in milliseconds. */
    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

private:
    bool active = false;
    float fromGain = 0.25f;
    float toGain = 1.0f;
    float lastGain = 1.0f;
    double startMs = 0.0;
    bool overridden = false;
    float savedGain = 1.0f;
};
