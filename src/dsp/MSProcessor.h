#pragma once

#include "dsp/Biquad.h"
#include "dsp/LinearRamp.h"
#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Mid/side width and gains with an optional mono bass: a fourth-order high pass on the side
    signal leaves the lows in the middle. Processes before it is prepared, with 44100 Hz ramps. */
class MSProcessor : public ProcessorBase
{
public:
    MSProcessor();
    ~MSProcessor() override = default;

    const juce::String getName() const override { return "M/S Processor"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    void setWidth (float value);
    void setMidGainDb (float value);
    void setSideGainDb (float value);
    /** Below 40 Hz (or non-finite) switches bass mono off; at most 500 Hz. */
    void setBassMonoHz (float value);

    double getAppliedBassMonoHz() const noexcept { return appliedBassMono; }

private:
    void designSideFilters (double frequency) noexcept;

    Biquad sideFilters[2];
    double sampleRate = 44100.0;
    double appliedBassMono = 0.0;
    LinearRamp smoothedWidth { 1.0f, 882 }, smoothedMid { 1.0f, 882 }, smoothedSide { 1.0f, 882 };

    std::atomic<float> width { 1.0f }, midGain { 0.0f }, sideGain { 0.0f }, bassMonoHz { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSProcessor)
};
} // namespace Audio
