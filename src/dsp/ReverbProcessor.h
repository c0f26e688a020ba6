#pragma once

#include "dsp/CombReverb.h"
#include "dsp/ProcessorBase.h"
#include "dsp/WetDryMix.h"

#include <atomic>

namespace Audio
{
/** The framework's stereo reverb behind the parameter protocol, with "decay" in seconds mapped
    onto its room size. The engine also owns one as its send A effect. */
class ReverbProcessor : public ProcessorBase
{
public:
    ReverbProcessor();
    ~ReverbProcessor() override = default;

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** A room size the caller did not get from the user (a chain default) is not marked as
        given, so it neither mixes with "decay" nor is written back into a unit that lacks it. */
    void setRoomSize (float value, bool given = true);
    void setDecay (float value);

    /** mix m gives wet m and dry 1 - m/2, so the dry signal never drops below half. */
    void setMix (float value);

    /** Pushes the derived settings into the reverb. Audio thread, or before processing starts. */
    void updateReverbParameters();

    /** What was last pushed into the framework reverb. Read it only while no block runs. */
    const juce::Reverb::Parameters& getFrameworkParameters() const noexcept { return reverb.getParameters(); }

    float getWet() const noexcept { return levels.getWet(); }
    float getDry() const noexcept { return levels.getDry(); }

private:
    float computeRoomSize() const noexcept;

    CombReverb reverb;
    bool prepared = false;

    std::atomic<float> roomSize { 0.5f }, decay { 2.2f }, damping { 0.5f };
    std::atomic<float> width { 1.0f };
    WetDryMix levels { 0.3f, 0.7f, 0.28f };
    std::atomic<bool> roomSizeSet { false }, decaySet { false };
    std::atomic<bool> parametersDirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
} // namespace Audio
