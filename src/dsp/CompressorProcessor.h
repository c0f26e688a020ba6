#pragma once

#include "dsp/FrameworkProcessor.h"
#include "dsp/PeakCompressor.h"

#include <atomic>

namespace Audio
{
/** Downward compressor: the framework's compressor, in its block-wise form, behind the parameter
    protocol. Make-up gain belongs to the chain unit, not to this processor. */
class CompressorProcessor : public FrameworkProcessor<PeakCompressor>
{
public:
    CompressorProcessor();
    ~CompressorProcessor() override = default;

    const juce::String getName() const override { return "Compressor"; }
    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Passes threshold, ratio, attack and release to the compressor. Audio thread, or before
        processing starts. */
    void updateCompressor();

private:
    void applyParameters() override { updateCompressor(); }

    std::atomic<float> threshold { -20.0f }, ratio { 4.0f }, attack { 10.0f }, release { 100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};
} // namespace Audio
