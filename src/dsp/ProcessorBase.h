#pragma once

#include "dsp/PlainStereoProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Audio
{
/**
    Base of every effect a chain can hold: a stereo-in, stereo-out juce::AudioProcessor with a
    string-keyed parameter protocol on top.

    Threads: setParameter and writeParameters run on the message thread, processBlock on the
    audio thread. Derived processors keep each parameter in an atomic so either side sees the
    old or the new value, never a torn one.
*/
class ProcessorBase : public PlainStereoProcessor
{
public:
    ProcessorBase();
    ~ProcessorBase() override = default;

    // Keeps the framework's deprecated index-based overload visible; never call it.
    using juce::AudioProcessor::setParameter;

    /** Sets one parameter by its JSON key. False for an unknown key or a non-finite value,
        in which case nothing changes. */
    virtual bool setParameter (const juce::String& key, float value);

    /** Writes the current values into a unit's "parameters" object, as doubles. */
    virtual void writeParameters (juce::DynamicObject& object);

    const juce::String getName() const override { return "ProcessorBase"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;

    /** When false, processBlock leaves the buffer untouched. Written by the message thread,
        read by the audio thread at the start of each block. */
    std::atomic<bool> enabled { true };

    /** True when the object has a property of that name that is not a method. */
    static bool holds (const juce::DynamicObject& object, const juce::Identifier& key);

    /** Replaces every NaN or infinite sample of the first numChannels channels by 0;
        returns true when it met one. */
    static bool clearNonFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    /** True when a NaN or infinite sample is among the first numChannels channels. */
    static bool containsNonFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    static bool containsNonFinite (const float* samples, int numSamples) noexcept;

    /** Rounds halves away from zero, as every integer choice of the family does, then clamps. */
    static int roundChoice (float value, int minimum, int maximum) noexcept;

    /** Switches store 1 at 0.5 or more, else 0. */
    static float switchValue (float value) noexcept { return value >= 0.5f ? 1.0f : 0.0f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorBase)
};
} // namespace Audio
