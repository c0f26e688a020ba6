#pragma once

#include "dsp/Biquad.h"
#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Three-band equaliser: low shelf, a fixed 1 kHz peak and a high shelf in series, in double
    precision. It has coefficients for 44100 Hz from construction, so it filters even before it
    is prepared. */
class EQProcessor : public ProcessorBase
{
public:
    EQProcessor();
    ~EQProcessor() override = default;

    const juce::String getName() const override { return "EQ"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Recomputes the three sections from the stored parameters. Audio thread, or before
        processing starts. */
    void updateCoefficients();

    /** The corner frequencies the sections were last designed at (low shelf, peak, high shelf). */
    double getDesignedFrequency (int section) const noexcept { return designed[section]; }
    const Biquad& getSection (int section) const noexcept { return sections[section]; }

private:
    /** Sample by sample through all three sections, each guarded against non-finite values. */
    void processGuarded (juce::AudioBuffer<float>& buffer, int channels) noexcept;

    Biquad sections[3]; // low shelf, peak, high shelf
    double designed[3] = { 0.0, 0.0, 0.0 };
    double sampleRate = 44100.0;

    std::atomic<float> lowFrequency { 200.0f }, highFrequency { 5000.0f };
    std::atomic<float> lowGain { 0.0f }, midGain { 0.0f }, highGain { 0.0f };
    std::atomic<bool> parametersDirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQProcessor)
};
} // namespace Audio
