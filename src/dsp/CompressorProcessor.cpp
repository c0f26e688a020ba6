#include "dsp/CompressorProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

CompressorProcessor::CompressorProcessor() = default;

void CompressorProcessor::updateCompressor()
{
    compressor.setThreshold (threshold.load (relaxed));
    compressor.setRatio (ratio.load (relaxed));
    compressor.setAttack (attack.load (relaxed));
    compressor.setRelease (release.load (relaxed));
}

void CompressorProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    compressor.prepare ({ sampleRate > 0.0 ? sampleRate : 44100.0, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });
    updateCompressor();
    parametersDirty.store (false);
    prepared = true;
}

void CompressorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (parametersDirty.exchange (false))
        updateCompressor();

    clearNonFinite (buffer, channels);

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (clearNonFinite (buffer, channels))
        compressor.reset();
}

void CompressorProcessor::reset()
{
    if (prepared)
        compressor.reset();
}

bool CompressorProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "threshold")
        threshold.store (juce::jlimit (-60.0f, 0.0f, value), relaxed);
    else if (key == "ratio")
        ratio.store (juce::jlimit (1.0f, 20.0f, value), relaxed);
    else if (key == "attack")
        attack.store (juce::jlimit (0.1f, 100.0f, value), relaxed);
    else if (key == "release")
        release.store (juce::jlimit (10.0f, 1000.0f, value), relaxed);
    else
        return false;

    parametersDirty.store (true);
    return true;
}

void CompressorProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("threshold", (double) threshold.load (relaxed));
    object.setProperty ("ratio", (double) ratio.load (relaxed));
    object.setProperty ("attack", (double) attack.load (relaxed));
    object.setProperty ("release", (double) release.load (relaxed));
}
} // namespace Audio
