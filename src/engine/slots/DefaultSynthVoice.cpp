/*
 * Plays one synthesiser note as an oscillator shaped by an envelope, a tremolo and a low-pass
 * filter. Starting a note resets the phases and the filter and fixes pitch, level and envelope for
 * its whole length. Each rendered block reads the other settings afresh, adds its samples to the
 * output and frees the voice when the envelope ends.
 */
#include "engine/slots/DefaultSynthVoice.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Equal temperament around A4: note 69 gives 440 Hz, 81 gives 880 and 60 about 261.6.
double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

// Only the address is kept, so the settings must outlive the voice.
DefaultSynthVoice::DefaultSynthVoice (const DefaultVoiceParams& slotParams) : params (&slotParams)
{
    envelope.setSampleRate (44100.0);
    envelope.setParameters ({ 0.1f, 0.1f, 1.0f, 0.1f });
}

bool DefaultSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<DefaultSynthSound*> (sound) != nullptr;
}

void DefaultSynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    phase = 0.0;
    lfoPhase = 0.0;
    filterState = 0.0f;
    frequency = noteFrequency (midiNoteNumber);
    velocity = juce::jlimit (0.0f, 1.0f, newVelocity);
    level = velocity * 0.22;

    juce::ADSR::Parameters settings;
    settings.attack = juce::jlimit (0.0f, 10.0f, params->attack.load());
    settings.decay = juce::jlimit (0.0f, 10.0f, params->decay.load());
    settings.sustain = juce::jlimit (0.0f, 1.0f, params->sustain.load());
    settings.release = juce::jlimit (0.001f, 30.0f, params->release.load());

    // The rate goes in before the parameters because setParameters works out its per-sample steps
    // from it.
    if (getSampleRate() > 0.0)
        envelope.setSampleRate (getSampleRate());

    envelope.setParameters (settings);
    envelope.noteOn();
}

void DefaultSynthVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const auto rate = getSampleRate();

    if (! (rate > 0.0) || getCurrentlyPlayingNote() < 0)
        return;

    const auto waveform = params->waveform.load();
    const auto baseCutoff = juce::jlimit (40.0f, 20000.0f, params->cutoffHz.load());
    const auto velocityAmount = juce::jlimit (-20000.0f, 20000.0f, params->velocityToCutoffHz.load());
    // The velocity shift is clamped again after adding: a base of 2000 Hz, an amount of 4000 and
    // velocity 0.5 give 4000 Hz.
    const auto cutoff = juce::jlimit (40.0f, 20000.0f, baseCutoff + velocityAmount * velocity);
    const auto lfoRate = (double) juce::jlimit (0.0f, 40.0f, params->lfoRateHz.load());
    const auto lfoDepth = (double) juce::jlimit (0.0f, 1.0f, params->lfoDepth.load());
    // Share of the previous output kept by the filter: 1000 Hz at a rate of 48000 gives about
    // 0.877, and a higher cutoff gives less.
    const auto c = (float) std::exp (-twoPi * cutoff / rate);
    const auto phaseStep = twoPi * frequency / rate;
    const auto lfoStep = twoPi * lfoRate / rate;
    const auto channels = output.getNumChannels();

    for (int k = startSample; k < startSample + numSamples; ++k)
    {
        const auto e = envelope.getNextSample();

        if (! envelope.isActive())
        {
            // The rest of the block needs no clearing, since the voice only adds to the buffer.
            clearCurrentNote();
            return;
        }

        // Position within the cycle, from 0 up to 1. The triangle starts at 1, reaches -1 at 0.5
        // and returns.
        const auto f = phase / twoPi - std::floor (phase / twoPi);
        double oscillator;

        switch (waveform)
        {
            case 1:  oscillator = std::abs (f - 0.5) * 4.0 - 1.0; break;
            case 2:  oscillator = f * 2.0 - 1.0; break;
            case 3:  oscillator = f < 0.5 ? 1.0 : -1.0; break;
            default: oscillator = std::sin (phase); break;
        }

        double tremolo = 1.0;

        // Depth sets how far the level dips: at 0.5 the factor swings between 0.5 and 1, so
        // tremolo never amplifies.
        if (lfoRate > 0.0 && lfoDepth > 0.0)
            tremolo = (std::sin (lfoPhase) + 1.0) * 0.5 * lfoDepth + (1.0 - lfoDepth);

        const auto y = (float) (level * oscillator * e * tremolo) * (1.0f - c) + c * filterState;
        filterState = y;

        for (int channel = 0; channel < channels; ++channel)
            output.addSample (channel, k, y);

        phase += phaseStep;

        if (phase >= twoPi)
            phase -= twoPi;

        if (lfoRate > 0.0)
        {
            lfoPhase += lfoStep;

            if (lfoPhase >= twoPi)
                lfoPhase -= twoPi;
        }
    }
}
} // namespace hxv
