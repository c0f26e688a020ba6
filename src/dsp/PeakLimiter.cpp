#include "dsp/PeakLimiter.h"

#include <cmath>

namespace Audio
{
namespace
{
// The first stage's 4:1 above -10 dB takes 7.5 dB off a full-scale signal; half of that comes back.
const float firstStageMakeUp = (float) std::pow (10.0, 10.0 * (1.0 - 1.0 / 4.0) / 40.0);
} // namespace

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
    firstStage.prepare (spec);
    secondStage.prepare (spec);
    update();
    reset();
}

void PeakLimiter::reset() noexcept
{
    firstStage.reset();
    secondStage.reset();
}

void PeakLimiter::update()
{
    firstStage.setThreshold (-10.0f);
    firstStage.setRatio (4.0f);
    firstStage.setAttack (2.0f);
    firstStage.setRelease (200.0f);

    // The first stage's make-up gain belongs between the stages, so the second sees the made-up
    // level. A peak follower scales with its input and the power-law gain depends only on level over
    // threshold, so the second stage runs before the make-up with its threshold lowered by it: the
    // same result, and both stages still share one loop.
    const auto ceilingDb = juce::jmin (0.0f, thresholdDb);
    secondStage.setThreshold (ceilingDb - juce::Decibels::gainToDecibels (firstStageMakeUp));
    secondStage.setRatio (1000.0f);
    secondStage.setAttack (0.001f);
    secondStage.setRelease (releaseTime);
    ceilingGain = juce::Decibels::decibelsToGain (ceilingDb, -100.0f);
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

    // The second stage lets through a thousandth of the overshoot in dB; the clip takes that off.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        juce::FloatVectorOperations::multiply (channels[ch], firstStageMakeUp, numSamples);
        juce::FloatVectorOperations::clip (channels[ch], channels[ch], -ceilingGain, ceilingGain, numSamples);
    }
}
} // namespace Audio
