/*
 * Adds a sine note to what the buffer already holds, shaped by the envelope inherited from
 * AdsrVoice; startNote sets pitch, phase and level, and renderNextBlock carries them on from block
 * to block.
 */
#include "engine/slots/SimpleSineVoice.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
}

bool SimpleSineVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SimpleSineSound*> (sound) != nullptr;
}

void SimpleSineVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    // Equal temperament from note 69: note 81 gives 440 * 2^(12/12) = 880 Hz.
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    phase = 0.0;
    level = velocity * 0.3;
    envelope.noteOn();
}

void SimpleSineVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const auto rate = getSampleRate();

    // The negated test refuses a NaN rate as well as zero.
    if (! isVoiceActive() || ! (rate > 0.0))
        return;

    if (! envelopeReady)
    {
        envelope.setSampleRate (rate);
        envelope.setParameters ({ 0.01f, 0.1f, 0.7f, 0.3f });
        envelopeReady = true;
    }

    const auto step = twoPi * frequency / rate;

    for (int k = startSample; k < startSample + numSamples; ++k)
    {
        const auto value = (float) (std::sin (phase) * level * envelope.getNextSample());

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.addSample (channel, k, value);

        phase += step;

        // One subtraction is enough while the frequency stays below the sample rate.
        if (phase >= twoPi)
            phase -= twoPi;
    }

    // Frees the voice for another note once the release has run out.
    if (! envelope.isActive())
        clearCurrentNote();
}
} // namespace hxv
