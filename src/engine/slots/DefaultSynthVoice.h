#pragma once

#include "engine/slots/AdsrVoice.h"
#include "engine/slots/AnyNoteSound.h"
#include "engine/slots/DefaultVoiceParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
class DefaultSynthSound : public AnyNoteSound
{
};

/** The "Default (Sine)" voice of a track slot: one oscillator (sine, triangle, saw or square) through
    an ADSR, a one-pole low-pass and a tremolo, all read from the slot's settings. Adds the same
    sample to every channel; the slot pans afterwards. Runs under the synthesiser's lock on the
    audio thread and allocates nothing. */
class DefaultSynthVoice : public AdsrVoice
{
public:
    explicit DefaultSynthVoice (const DefaultVoiceParams& slotParams);
    ~DefaultSynthVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    const DefaultVoiceParams* params;
    double frequency = 440.0;
    double phase = 0.0;
    double lfoPhase = 0.0;
    double level = 0.0;
    float velocity = 0.0f;
    float filterState = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultSynthVoice)
};
} // namespace hxv
