/*
 * Pans a stereo buffer in place, scaling left by the cosine and right by the sine of one smoothed
 * angle. setPan publishes a clamped position and a flag through atomics; the next processed block
 * retargets the ramp from them. Blocks pass unchanged until prepareToPlay has run.
 */
#include "dsp/PanProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr float halfPi = 1.5707964f;
}

PanProcessor::PanProcessor() = default;

void PanProcessor::prepareToPlay (double sampleRate, int)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    smoothedPan.setLength ((int) std::floor (rate * 0.05));
    smoothedPan.jumpTo (pan.load (relaxed));
    panChanged.store (false);
    prepared = true;
}

void PanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;

    // The flag is cleared before pan is read, so a change landing in between raises it again for
    // the next block.
    if (panChanged.exchange (false))
        smoothedPan.setTarget (pan.load (relaxed));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Maps -1..1 onto 0..pi/2: centre gives pi/4, so both gains are about 0.707 and their
        // squares sum to 1.
        const float theta = (smoothedPan.getNext() + 1.0f) * 0.5f * halfPi;
        left[i] *= std::cos (theta);
        right[i] *= std::sin (theta);
    }
}

void PanProcessor::reset()
{
    smoothedPan.jumpTo (pan.load (relaxed));
    panChanged.store (false);
}

void PanProcessor::setPan (float value)
{
    pan.store (std::isfinite (value) ? juce::jlimit (-1.0f, 1.0f, value) : 0.0f, relaxed);
    panChanged.store (true);
}

bool PanProcessor::setParameter (const juce::String& key, float value)
{
    // Non-finite values are refused here, leaving the pan as it was, whereas setPan itself would
    // centre it.
    if (! std::isfinite (value) || key != "pan")
        return false;

    setPan (value);
    return true;
}

void PanProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("pan", (double) pan.load (relaxed));
}
} // namespace Audio
