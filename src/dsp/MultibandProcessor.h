#pragma once

#include "dsp/Biquad.h"
#include "dsp/ProcessorBase.h"

#include <atomic>

namespace Audio
{
/** Three-band splitter on fourth-order Linkwitz-Riley crossovers with per-band gain, width, mute
    and solo. The low band runs through an all-pass matched to the upper crossover, so at unity
    settings the bands sum back to the input's magnitude response. */
class MultibandProcessor : public ProcessorBase
{
public:
    MultibandProcessor();
    ~MultibandProcessor() override = default;

    const juce::String getName() const override { return "Multiband Crossover"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    void setCrossoverLowHz (float value);
    void setCrossoverHighHz (float value);
    void setLowGainDb (float value);
    void setMidGainDb (float value);
    void setHighGainDb (float value);
    void setLowWidth (float value);
    void setMidWidth (float value);
    void setHighWidth (float value);
    void setSoloBand (int band);
    void setLowMute (bool muted);
    void setMidMute (bool muted);
    void setHighMute (bool muted);

    /** Redesigns all sections; their state is kept, so this is safe mid-stream. */
    void designCrossover (double sampleRate, double lower, double upper);
    void updateCrossoverIfChanged();

    /** The frequencies the sections were last designed at, after the limits. */
    double getDesignedLowHz() const noexcept { return designedLow; }
    double getDesignedHighHz() const noexcept { return designedHigh; }

private:
    enum Section
    {
        lowPassA, lowPassB, highPassA, highPassB,
        lowPassC, lowPassD, highPassC, highPassD,
        lowAllPass,
        numSections
    };

    Biquad sections[numSections];
    juce::AudioBuffer<float> lowBand, midBand, highBand;
    double sampleRate = 44100.0;
    int blockSize = 512;
    double appliedLow = 180.0, appliedHigh = 3200.0;
    double designedLow = 180.0, designedHigh = 3200.0;
    bool prepared = false;

    std::atomic<float> crossoverLow { 180.0f }, crossoverHigh { 3200.0f };
    std::atomic<float> lowGain { 0.0f }, midGain { 0.0f }, highGain { 0.0f };
    std::atomic<float> lowWidth { 1.0f }, midWidth { 1.0f }, highWidth { 1.0f };
    std::atomic<int> soloBand { 0 };
    std::atomic<float> lowMute { 0.0f }, midMute { 0.0f }, highMute { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandProcessor)
};
} // namespace Audio
