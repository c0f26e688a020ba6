#pragma once

#include "engine/slots/AdsrVoice.h"
#include "engine/slots/AnyNoteSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
class SimpleSineSound : public AnyNoteSound
{
};

/** Placeholder sine voice of the MIDI sequence player's own synthesiser, which the engine keeps
    switched off. Audio thread, under the synthesiser's lock. */
class SimpleSineVoice : public AdsrVoice
{
public:
    SimpleSineVoice() = default;
    ~SimpleSineVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheelPosition) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    double frequency = 440.0;
    double phase = 0.0;
    double level = 0.0;
    bool envelopeReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSineVoice)
};
} // namespace hxv
