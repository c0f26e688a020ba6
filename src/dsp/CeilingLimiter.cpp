/*
 * Limits a block in place through two compressors and a final clip. Setters store their value and
 * run update, which sends all settings to both stages and derives the clip level from the same
 * ceiling as the second threshold. prepare has to run before process.
 */
#include "dsp/CeilingLimiter.h"

#include <cmath>

namespace Audio
{
namespace
{
// The framework limiter's fixed first stage, and the make-up that evens out its 4:1 above -10 dB.
constexpr float firstThresholdDb = -10.0f, firstRatio = 4.0f, firstAttackMs = 2.0f, firstReleaseMs = 200.0f;
// Works out at 10^0.1875, about 1.54 or 3.75 dB. A steady 0 dB leaves the first stage at -7.5 dB
// and reaches the second at -3.75 dB.
const float firstStageMakeUp = std::pow (10.0f, 10.0f * (1.0f - 1.0f / firstRatio) / 40.0f);
} // namespace

void CeilingLimiter::setThreshold (float newCeilingDb) noexcept
{
    // A positive ceiling is held at 0, so +3 acts as full scale.
    ceilingDb = juce::jmin (0.0f, newCeilingDb);
    update();
}

void CeilingLimiter::setRelease (float newReleaseMs) noexcept
{
    releaseMs = newReleaseMs;
    update();
}

void CeilingLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    firstStage.prepare (spec);
    secondStage.prepare (spec);
    update();
    reset();
}

void CeilingLimiter::reset()
{
    firstStage.reset();
    secondStage.reset();
}

void CeilingLimiter::update() noexcept
{
    firstStage.setThreshold (firstThresholdDb);
    firstStage.setRatio (firstRatio);
    firstStage.setAttack (firstAttackMs);
    firstStage.setRelease (firstReleaseMs);

    secondStage.setThreshold (ceilingDb);
    secondStage.setRatio (1000.0f);
    secondStage.setAttack (0.001f);
    secondStage.setRelease (releaseMs);

    // -6 dB gives a gain of about 0.501. At -100 dB or below the gain is 0 and the clip silences
    // the output.
    ceilingGain = juce::Decibels::decibelsToGain (ceilingDb, -100.0f);
}

void CeilingLimiter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();

    if (context.isBypassed)
        return;

    // The order matters: the make-up comes before the second stage, so the gain it adds is still
    // limited.
    firstStage.process (context);
    block.multiplyBy (firstStageMakeUp);
    secondStage.process (context);

    // The second stage lets through up to a thousandth of the overshoot in dB; the clip takes it off.
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        juce::FloatVectorOperations::clip (samples,
                                           samples,
                                           -ceilingGain,
                                           ceilingGain,
                                           (int) block.getNumSamples());
    }
}
} // namespace Audio
