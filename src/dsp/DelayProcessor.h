#pragma once

#include "dsp/ProcessorBase.h"
#include "dsp/WetDryMix.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Audio
{
/** Feedback delay of up to two seconds, one linearly interpolated line per channel. The engine
    also owns one as its send B effect. */
class DelayProcessor : public ProcessorBase
{
public:
    DelayProcessor();
    ~DelayProcessor() override = default;

    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** mix m gives wet m and dry 1 - m/2. */
    void setMix (float value);

    /** Converts the time into the line's delay in samples. Audio thread, or before processing. */
    void updateDelayTime();

    /** The delay in samples the line currently uses. */
    float getDelayInSamples() const noexcept { return delaySamples; }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line { 96000 };
    double sampleRate = 44100.0;
    int maximumDelay = 96000;
    float delaySamples = 0.0f;
    bool prepared = false;

    std::atomic<float> timeMs { 250.0f }, feedback { 0.3f };
    WetDryMix levels { 0.3f, 1.0f, 0.3f };
    std::atomic<bool> parametersDirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayProcessor)
};
} // namespace Audio
