#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Audio
{
/** Chain limiter: the framework's limiter with its threshold from "ceiling". The master limiter
    of the engine output is a different component. */
class LimiterProcessor : public ProcessorBase
{
public:
    LimiterProcessor();
    ~LimiterProcessor() override = default;

    const juce::String getName() const override { return "Limiter"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Passes the ceiling and then the release to the limiter. Audio thread, or before
        processing starts. */
    void updateLimiter();

private:
    juce::dsp::Limiter<float> limiter;
    bool prepared = false;

    std::atomic<float> ceiling { -1.0f }, release { 100.0f };
    std::atomic<bool> parametersDirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterProcessor)
};
} // namespace Audio
