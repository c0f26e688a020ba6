#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Audio
{
/**
    The wet and dry levels of a delay or reverb, set one by one or together through "mix":
    mix m gives wet m and dry 1 - m/2, so the dry signal never drops below half. Whichever form
    was set last is the one written back into a unit's parameters.

    Threads: the setters and write run on the message thread; the levels are atomics the audio
    thread may read at any time.
*/
class WetDryMix
{
public:
    WetDryMix (float initialWet, float initialDry, float initialMix) noexcept;

    void setMix (float value) noexcept;
    void setWet (float value) noexcept;
    void setDry (float value) noexcept;

    /** Sets "wet", "dry" or "mix"; false for any other key. */
    bool setParameter (const juce::String& key, float value) noexcept;

    float getWet() const noexcept { return wet.load (std::memory_order_relaxed); }
    float getDry() const noexcept { return dry.load (std::memory_order_relaxed); }

    /** Writes "mix", or "wet" and "dry", as doubles. */
    void write (juce::DynamicObject& object) const;

private:
    std::atomic<float> wet, dry, mix;
    std::atomic<bool> mixMode { false };

    JUCE_DECLARE_NON_COPYABLE (WetDryMix)
};
} // namespace Audio
