#pragma once

#include "dsp/ProcessorBase.h"

#include <atomic>
#include <memory>
#include <vector>

namespace hxv
{
/** One built unit of an effect chain. Gains and routing change from the message thread while
    the audio thread reads them once per unit and sub-block, so they are atomics. */
struct FxChainUnit
{
    juce::String id;
    juce::String type;
    bool enabled = true;
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> outputGain { 1.0f };
    std::atomic<int> routing { 0 }; // 0 stereo, 1 mid only, 2 side only
    int sourceIndex = 0;
    bool hasTail = false;
    std::unique_ptr<Audio::ProcessorBase> processor;
};

/**
    A running effect chain built from the chain JSON: an array of units with "type", "enabled",
    "id" and "parameters" (the unit's "routing" lives inside "parameters").

    The unit list is fixed for the chain's life; changing the structure means building a new
    chain and swapping the shared pointer. Built and destroyed on the message thread (or an
    offline-render thread for private chains); process runs on the audio thread and never
    allocates or locks.
*/
class TrackFxChain
{
public:
    TrackFxChain() = default;

    /** Processes the range in place on the first one or two channels. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::MidiBuffer& midi) noexcept;

    /** A live edit of one unit, addressed by its "id". Message thread. */
    bool setParameter (const juce::String& unitId, const juce::String& key, float value);

    /** The chain as JSON with current values; the source text itself until the first edit. */
    juce::String getStateJson() const;
    juce::String getStateAsVar() const { return getStateJson(); }

    bool hasActiveUnits() const noexcept;
    bool hasActiveReverb() const noexcept;
    bool hasTimeBasedUnit() const noexcept { return hasTailUnit; }

    /** Clears the DSP state of every unit's processor, enabled or not. */
    void resetUnits();

    std::vector<std::unique_ptr<FxChainUnit>> units;
    juce::String sourceJson;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool hasTailUnit = false;
    juce::AudioBuffer<float> midSideScratch;
    std::atomic<bool> dirty { false };

private:
    void processUnit (FxChainUnit& unit, juce::AudioBuffer<float>& view, juce::MidiBuffer& midi) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackFxChain)
};

/** Builds a chain from the chain JSON as a variant. Unknown or empty types are dropped; null when
    the variant is not an array or no unit could be built. Rates of 0 or less count as 44100 Hz,
    block sizes below 64 as 64 (below 1 as 512). */
std::shared_ptr<TrackFxChain> buildTrackFxChain (const juce::var& units, double sampleRate, int blockSize);
} // namespace hxv
