#pragma once

#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Stateless waveshaper: pre-gain from drive, one of four curves, level compensation and a
    dry/wet blend. Unlike the rest of the family it shapes every channel of the buffer. */
class SaturationProcessor : public ProcessorBase
{
public:
    SaturationProcessor();
    ~SaturationProcessor() override = default;

    const juce::String getName() const override { return "Saturation"; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    float getDrive() const noexcept { return drive.load (std::memory_order_relaxed); }
    int getType() const noexcept { return type.load (std::memory_order_relaxed); }

private:
    std::atomic<float> drive { 0.3f }, mix { 0.5f };
    std::atomic<bool> drivePercent { false };
    std::atomic<int> type { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationProcessor)
};
} // namespace Audio
