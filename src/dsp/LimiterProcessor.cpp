#include "dsp/LimiterProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

LimiterProcessor::LimiterProcessor() = default;

void LimiterProcessor::updateLimiter()
{
    limiter.setThreshold (ceiling.load (relaxed));
    limiter.setRelease (release.load (relaxed));
}

void LimiterProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    limiter.prepare ({ sampleRate > 0.0 ? sampleRate : 44100.0, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });
    updateLimiter();
    parametersDirty.store (false);
    prepared = true;
}

void LimiterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (parametersDirty.exchange (false))
        updateLimiter();

    clearNonFinite (buffer, channels);

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (clearNonFinite (buffer, channels))
        limiter.reset();
}

void LimiterProcessor::reset()
{
    if (prepared)
        limiter.reset();
}

bool LimiterProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "ceiling" || key == "ceiling_db" || key == "threshold")
        ceiling.store (juce::jlimit (-20.0f, 0.0f, value), relaxed);
    else if (key == "release")
        release.store (juce::jlimit (1.0f, 500.0f, value), relaxed);
    else
        return false;

    parametersDirty.store (true);
    return true;
}

void LimiterProcessor::writeParameters (juce::DynamicObject& object)
{
    const double value = ceiling.load (relaxed);

    if (holds (object, "threshold") && ! holds (object, "ceiling"))
        object.setProperty ("threshold", value);
    else
        object.setProperty ("ceiling", value);

    object.setProperty ("release", (double) release.load (relaxed));
}
} // namespace Audio
