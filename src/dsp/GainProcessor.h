#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Audio
{
/** A smoothed gain on every channel of the buffer. It has no enabled switch: once prepared it
    processes every block. The mixer graph uses one as its master gain. */
class GainProcessor : public ProcessorBase
{
public:
    GainProcessor();
    ~GainProcessor() override = default;

    const juce::String getName() const override { return "Gain"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Non-finite gives 0 dB; clamped to -100..24 dB, and -100 dB is silence. */
    void setGainDb (float decibels);
    /** Non-finite gives unity; clamped to 0..16. */
    void setGainLinear (float gain);

    float getGainLinear() const noexcept { return gain.load (std::memory_order_relaxed); }

private:
    void storeGain (float newGain);

    juce::dsp::Gain<float> gainStage;
    double sampleRate = 0.0;
    int blockSize = 0, numChannels = 0;
    bool prepared = false;

    std::atomic<float> gain { 1.0f };
    std::atomic<bool> gainChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
} // namespace Audio
