#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace hxv
{
/** Resonant low pass (the framework's state-variable filter) as a chain unit. "cutoff" is either
    normalised 0..1 on a 60 Hz..18 kHz curve or, above 1.5, a frequency in hertz. */
class AudioTrackFilterProcessor : public Audio::ProcessorBase
{
public:
    AudioTrackFilterProcessor();
    ~AudioTrackFilterProcessor() override = default;

    const juce::String getName() const override { return "Filter"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    void setCutoff (float value);
    void setResonance (float value);
    void setMix (float value);

    float getCutoffHz() const noexcept { return cutoffHz.load (std::memory_order_relaxed); }
    /** The frequency the filter runs at after the limits of the prepared rate. */
    float getEffectiveCutoffHz() const noexcept { return effectiveCutoff; }

private:
    void updateCoefficients();

    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::AudioBuffer<float> scratch;
    double sampleRate = 44100.0;
    int blockSize = 512;
    float effectiveCutoff = 0.0f;
    bool prepared = false;

    std::atomic<float> cutoffParameter { 0.7f }, cutoffHz { 3252.0f }, resonance { 0.25f }, mix { 1.0f };
    std::atomic<bool> dirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackFilterProcessor)
};
} // namespace hxv
