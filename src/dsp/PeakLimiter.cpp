#include "dsp/PeakLimiter.h"

#include <cmath>

namespace Audio
{
void PeakLimiter::setThreshold (float decibels)
{
    thresholdDb = decibels;
    update();
}

void PeakLimiter::setRelease (float milliseconds)
{
    releaseTime = milliseconds;
    update();
}

void PeakLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    firstStage.prepare (spec);
    secondStage.prepare (spec);
    update();
    reset();
}

void PeakLimiter::reset() noexcept
{
    firstStage.reset();
    secondStage.reset();
    outputVolume.reset (sampleRate, 0.001);
}

void PeakLimiter::update()
{
    firstStage.setThreshold (-10.0f);
    firstStage.setRatio (4.0f);
    firstStage.setAttack (2.0f);
    firstStage.setRelease (200.0f);

    secondStage.setThreshold (thresholdDb);
    secondStage.setRatio (1000.0f);
    secondStage.setAttack (0.001f);
    secondStage.setRelease (releaseTime);

    // The first stage's 10 dB knee at 4:1 leaves 7.5 dB to make up, plus the threshold itself.
    const float ratioInverse = 1.0f / 4.0f;
    auto gain = (float) std::pow (10.0, 10.0 * (1.0 - ratioInverse) / 40.0);
    gain *= juce::Decibels::decibelsToGain (-thresholdDb, -100.0f);
    outputVolume.setTargetValue (gain);
}

void PeakLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numChannels = (int) juce::jmin ((size_t) PeakCompressor::maximumChannels, block.getNumChannels());
    const int numSamples = (int) block.getNumSamples();
    float* channels[PeakCompressor::maximumChannels] = {};

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = block.getChannelPointer ((size_t) ch);

    PeakCompressor::processInSeries (firstStage, secondStage, channels, numChannels, numSamples);

    auto limited = block.getSubsetChannelBlock (0, (size_t) numChannels);
    limited.multiplyBy (outputVolume);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clip (channels[ch], channels[ch], -1.0f, 1.0f, numSamples);
}
} // namespace Audio
