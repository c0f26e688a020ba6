#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Audio
{
/** Soft clipper with drive, an adjustable knee below the ceiling, dry/wet blend, output trim, an
    optional two-times oversampled path and a delta mode that plays only what was clipped off. */
class ClipperProcessor : public ProcessorBase
{
public:
    ClipperProcessor();
    ~ClipperProcessor() override;

    const juce::String getName() const override { return "Clipper"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Knee 0 is a hard clip at the ceiling; knee 1 starts bending at half the ceiling. */
    static float softClip (float sample, float ceilingGain, float knee) noexcept;

    void clearDryDelay() noexcept;

    /** Largest reduction of the last block in dB; written by the audio thread only. */
    float getLastGainReductionDb() const noexcept { return lastGainReduction.load (std::memory_order_relaxed); }
    float getLatencySamples() const noexcept { return latency; }

private:
    struct BlockSettings;
    float processDirect (juce::AudioBuffer<float>& buffer, int channels, const BlockSettings& settings) noexcept;
    float processOversampled (juce::AudioBuffer<float>& buffer, int channels, const BlockSettings& settings) noexcept;

    juce::dsp::Oversampling<float> oversampler;
    double sampleRate = 44100.0;
    int blockSize = 512;
    float latency = 0.0f;
    juce::AudioBuffer<float> dryBuffer, wetBuffer;
    float dryRing[2][64] = {};
    int ringWrite[2] = { 0, 0 };
    bool oversamplingActive = false;
    bool prepared = false;

    std::atomic<float> drive { 0.0f }, ceiling { -0.3f }, knee { 0.35f }, mix { 1.0f }, output { 0.0f };
    std::atomic<float> delta { 0.0f }, oversample { 0.0f };
    std::atomic<float> lastGainReduction { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipperProcessor)
};
} // namespace Audio
