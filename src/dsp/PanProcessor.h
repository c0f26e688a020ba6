#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Constant-power stereo pan on channels 0 and 1, smoothed over 50 ms. No enabled switch; a
    buffer with fewer than two channels passes untouched. */
class PanProcessor : public ProcessorBase
{
public:
    PanProcessor();
    ~PanProcessor() override = default;

    const juce::String getName() const override { return "Pan"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** -1 is left, +1 right; non-finite gives the centre. */
    void setPan (float value);
    float getPan() const noexcept { return pan.load (std::memory_order_relaxed); }

private:
    LinearRamp smoothedPan { 0.0f, 2205 };
    bool prepared = false;

    std::atomic<float> pan { 0.0f };
    std::atomic<bool> panChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanProcessor)
};
} // namespace Audio
