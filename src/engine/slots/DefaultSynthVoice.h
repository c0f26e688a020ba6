#pragma once

#include "engine/slots/DefaultVoiceParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
class DefaultSynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** The "Default (Sine)" voice of a track slot: one oscillator (sine, triangle, saw or square) through
    an ADSR, a one-pole low-pass and a tremolo, all read from the slot's settings. Adds the same
    sample to every channel; the slot pans afterwards. Runs under the synthesiser's lock on the
    audio thread and allocates nothing. */
class DefaultSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit DefaultSynthVoice (const DefaultVoiceParams& slotParams);
    ~DefaultSynthVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    const DefaultVoiceParams* params;
    juce::ADSR envelope;
    double frequency = 440.0;
    double phase = 0.0;
    double lfoPhase = 0.0;
    double level = 0.0;
    float velocity = 0.0f;
    float filterState = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultSynthVoice)
};
} // namespace hxv
