#pragma once

#include "dsp/ProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Audio
{
/**
    A dsp block with the framework's prepare, process and reset (compressor, limiter) behind the
    parameter protocol: prepared for stereo, run in place on the first two channels, and reset when it lets a NaN or infinity out.

    Derived classes store their parameters in atomics, set parametersDirty when one changes, and
    pass them on in applyParameters, which the audio thread calls at the start of the next block.
*/
template <typename FrameworkDsp>
class FrameworkProcessor : public ProcessorBase
{
public:
    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        dsp.prepare ({ rate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });
        applyParameters();
        parametersDirty.store (false);
        prepared = true;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
            return;

        const int channels = juce::jmin (2, buffer.getNumChannels());

        if (parametersDirty.exchange (false))
            applyParameters();

        clearNonFinite (buffer, channels);

        auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels);
        dsp.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (clearNonFinite (buffer, channels))
            dsp.reset();
    }

    using ProcessorBase::processBlock;

    void reset() override
    {
        if (prepared)
            dsp.reset();
    }

protected:
    /** Passes the stored parameters to dsp. Audio thread, or before processing starts. */
    virtual void applyParameters() = 0;

    FrameworkDsp dsp;
    std::atomic<bool> parametersDirty { false };

private:
    bool prepared = false;
};
} // namespace Audio
