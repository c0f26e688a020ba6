#pragma once

#include "dsp/Biquad.h"
#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Transient shaper: fast, slow and sustain envelopes decide per sample how much of the signal
    is attack and how much sustain, and one smoothed gain on both channels boosts or cuts each.
    Works before it is prepared, with coefficients for 44100 Hz. */
class TransientShaperProcessor : public ProcessorBase
{
public:
    TransientShaperProcessor();
    ~TransientShaperProcessor() override = default;

    const juce::String getName() const override { return "Transient Shaper"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    void setAttackDb (float value);
    void setSustainDb (float value);
    void setSidechainHighPassHz (float value);
    void setSensitivityMs (float value);
    void setMix (float value);
    void setOutputDb (float value);

    /** Recomputes every coefficient and both side-chain sections. Audio thread, or before
        processing starts. */
    void updateCoefficients();

    /** The smoothed gain of largest magnitude in the last block, in dB. */
    float getLastGainDb() const noexcept { return lastGain.load (std::memory_order_relaxed); }
    double getAppliedSidechainHz() const noexcept { return appliedSidechainHz; }

private:
    struct Follower
    {
        float rise = 0.0f, fall = 0.0f;
    };

    static void follow (float& envelope, float input, Follower coefficients) noexcept;

    Biquad sidechain[2];
    double sampleRate = 44100.0;
    double appliedSidechainHz = 20.0;
    float appliedSensitivityMs = 15.0f;
    Follower levelCoefficients, fastCoefficients, slowCoefficients, sustainCoefficients;
    float smoothingCoefficient = 0.0f;
    float level = 0.0f, detector = 0.0f, fast = 0.0f, slow = 0.0f, sustainEnvelope = 0.0f;
    float smoothedGain = 0.0f;

    std::atomic<float> attack { 0.0f }, sustain { 0.0f }, sidechainHz { 20.0f }, sensitivityMs { 15.0f };
    std::atomic<float> mix { 1.0f }, output { 0.0f };
    std::atomic<float> lastGain { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientShaperProcessor)
};
} // namespace Audio
