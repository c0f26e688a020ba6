#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace hxv
{
/** The framework chorus as a chain unit, with a fixed 7 ms centre delay and 0.1 feedback. A mono
    buffer is run as a duplicated pair and gets the left output. */
class AudioTrackChorusProcessor : public Audio::ProcessorBase
{
public:
    AudioTrackChorusProcessor();
    ~AudioTrackChorusProcessor() override = default;

    const juce::String getName() const override { return "Chorus"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    void setRate (float hz);
    void setDepth (float value);
    void setMix (float value);

private:
    void applyParameters();

    juce::dsp::Chorus<float> chorus;
    juce::AudioBuffer<float> scratch;
    int blockSize = 512;
    bool prepared = false;

    std::atomic<float> rate { 1.2f }, depth { 0.45f }, mix { 0.35f };
    std::atomic<bool> dirty { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackChorusProcessor)
};
} // namespace hxv
