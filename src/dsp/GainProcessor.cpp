/*
 * Applies one smoothed gain to every channel of the buffer. The setters clamp a value, store it in
 * an atomic and raise a flag; the next block that is processed takes the flag down and hands the
 * value to the gain stage, which ramps to it over 50 ms. Preparation has to come first, since
 * blocks pass through unchanged until then.
 */
#include "dsp/GainProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr double rampSeconds = 0.05;
}

GainProcessor::GainProcessor()
{
    gainStage.setGainLinear (1.0f);
}

void GainProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, maximumBlockSize);
    numChannels = juce::jmax (1, getTotalNumOutputChannels());
    gainStage.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
    gainStage.setRampDurationSeconds (rampSeconds);
    gainStage.setGainLinear (gain.load (relaxed));
    gainChanged.store (false);
    prepared = true;
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    // The flag is cleared before the gain is read, so a value stored in between raises it again
    // and is picked up by a later block.
    if (gainChanged.exchange (false))
        gainStage.setGainLinear (gain.load (relaxed));

    // The gain stage puts one block of ramp values on the stack, so a block longer than the
    // prepared size goes through in prepared-size pieces.
    juce::dsp::AudioBlock<float> whole (buffer);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        auto piece = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start));
        gainStage.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

void GainProcessor::reset()
{
    // The target is set first because the stage's reset jumps to its target, which ends a ramp in
    // progress.
    gainStage.setGainLinear (gain.load (relaxed));
    gainChanged.store (false);

    if (prepared)
        gainStage.reset();
}

void GainProcessor::storeGain (float newGain)
{
    // The value goes in before the flag, so a block that sees the flag raised also sees this gain
    // or a newer one.
    gain.store (newGain, relaxed);
    gainChanged.store (true);
}

void GainProcessor::setGainDb (float decibels)
{
    if (! std::isfinite (decibels))
    {
        storeGain (1.0f);
        return;
    }

    // decibelsToGain turns -100 dB into exactly 0, while the upper limit of 24 dB gives about
    // 15.85.
    storeGain (juce::Decibels::decibelsToGain (juce::jlimit (-100.0f, 24.0f, decibels)));
}

void GainProcessor::setGainLinear (float newGain)
{
    storeGain (std::isfinite (newGain) ? juce::jlimit (0.0f, 16.0f, newGain) : 1.0f);
}

bool GainProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    // This path stops at -60 dB, which pow turns into 0.001, so full silence needs gain_linear at
    // 0.
    if (key == "gain_db" || key == "gain")
        storeGain (std::pow (10.0f, juce::jlimit (-60.0f, 24.0f, value) / 20.0f));
    else if (key == "gain_linear")
        storeGain (juce::jlimit (0.0f, 4.0f, value));
    else
        return false;

    return true;
}

void GainProcessor::writeParameters (juce::DynamicObject& object)
{
    const float linear = gain.load (relaxed);
    // Zero has no logarithm, so silence is written as -60; a linear 0.5 becomes about -6.02.
    const double decibels = linear > 0.0f ? std::max (-60.0, 20.0 * std::log10 ((double) linear)) : -60.0;

    if (holds (object, "gain_linear"))
        object.setProperty ("gain_linear", (double) linear);
    else if (holds (object, "gain_db"))
        object.setProperty ("gain_db", decibels);
    else
        object.setProperty ("gain", decibels);
}
} // namespace Audio
