/*
 * Applies volume, pan, mute and send levels to blocks of audio. constantPowerPan turns a volume
 * and a pan position into a left and a right gain, and the other three functions multiply or mix
 * buffers by the values of GainRamp objects. Each of these three has a short path for settled
 * ramps, which works on the whole block at once, and a path that moves the ramps on by one step
 * per sample.
 */
#include "engine/slots/TrackInstrumentSlot.h"

#include "dsp/MixLimits.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr float panDeadZone = 0.001f;
constexpr float silenceThreshold = 1.0e-6f;
constexpr float sendThreshold = 1.0e-5f;
} // namespace

// The two gains lie on a quarter circle scaled by sqrt2, so the centre gives the volume itself and
// the dead zone joins on almost without a step. With volume 1, pan 0.5 gives an angle of 1.178, so
// left is 0.54 and right is 1.31.
std::pair<float, float> constantPowerPan (float volume, float pan) noexcept
{
    pan = Audio::limitPan (pan);

    if (std::abs (pan) > panDeadZone)
    {
        const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        return { std::cos (angle) * volume * juce::MathConstants<float>::sqrt2,
                 std::sin (angle) * volume * juce::MathConstants<float>::sqrt2 };
    }

    return { volume, volume };
}

void applyStereoGainRamps (GainRamp& left, GainRamp& right, GainRamp& mute, juce::AudioBuffer<float>& buffer,
                           int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    const auto stereo = buffer.getNumChannels() > 1;

    // The product is taken once for the whole block here, so all three ramps must have settled,
    // not just one.
    if (! left.isSmoothing() && ! right.isSmoothing() && ! mute.isSmoothing())
    {
        const auto gL = mute.getCurrentValue() * left.getCurrentValue();
        const auto gR = mute.getCurrentValue() * right.getCurrentValue();

        if (gL <= silenceThreshold && gR <= silenceThreshold)
        {
            buffer.clear (0, numSamples);
            return;
        }

        if (std::abs (gL - 1.0f) > silenceThreshold)
            buffer.applyGain (0, 0, numSamples, gL);
        if (stereo && std::abs (gR - 1.0f) > silenceThreshold)
            buffer.applyGain (1, 0, numSamples, gR);
        return;
    }

    auto* l = buffer.getWritePointer (0);
    auto* r = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // The ramps step together once per sample, the right one on a mono buffer too, so none of
        // them falls behind the others.
        const auto m = mute.getNextValue();
        const auto gl = left.getNextValue();
        const auto gr = right.getNextValue();
        l[i] *= gl * m;

        if (r != nullptr)
            r[i] *= gr * m;
    }
}

void addWithGainRamp (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples,
                      GainRamp& ramp) noexcept
{
    if (numSamples < 1 || source.getNumChannels() < 1 || destination.getNumChannels() < 2
        || destination.getNumSamples() < numSamples)
        return;

    // A mono source feeds both sides of the destination.
    const int sourceChannels[2] = { 0, source.getNumChannels() > 1 ? 1 : 0 };

    if (! ramp.isSmoothing())
    {
        const auto gain = ramp.getCurrentValue();

        if (gain <= sendThreshold)
            return;

        // Read before the first write, because writing to the buffer drops its cleared flag. A
        // cleared destination can be overwritten instead of summed.
        const auto wasClear = destination.hasBeenCleared();

        for (int ch = 0; ch < 2; ++ch)
        {
            if (wasClear)
                destination.copyFrom (ch, 0, source, sourceChannels[ch], 0, numSamples);

            if (wasClear)
                destination.applyGain (ch, 0, numSamples, gain);
            else
                destination.addFrom (ch, 0, source, sourceChannels[ch], 0, numSamples, gain);
        }

        return;
    }

    const auto wasClear = destination.hasBeenCleared();
    const auto* s0 = source.getReadPointer (sourceChannels[0]);
    const auto* s1 = source.getReadPointer (sourceChannels[1]);
    auto* d0 = destination.getWritePointer (0);
    auto* d1 = destination.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = ramp.getNextValue();
        d0[i] = (wasClear ? 0.0f : d0[i]) + s0[i] * gain;
        d1[i] = (wasClear ? 0.0f : d1[i]) + s1[i] * gain;
    }
}

void applyGainRamp (GainRamp& ramp, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    if (! ramp.isSmoothing())
    {
        const auto gain = ramp.getCurrentValue();

        if (gain <= silenceThreshold)
            buffer.clear (startSample, numSamples);
        else if (std::abs (gain - 1.0f) > silenceThreshold)
            buffer.applyGain (startSample, numSamples, gain);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Taken once per sample, outside the channel loop; inside it, a stereo buffer would run
        // the ramp at twice its speed.
        const auto gain = ramp.getNextValue();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.getWritePointer (ch)[startSample + i] *= gain;
    }
}
} // namespace hxv
