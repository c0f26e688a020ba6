#pragma once

#include "dsp/LinearRamp.h"

#include <vector>

namespace hxv
{
/**
    One channel of a modulated-delay chorus with the controls and behaviour of the framework's
    juce::dsp::Chorus: a sine LFO moving the delay by up to 10 ms around the centre delay (scaled by
    depth), feedback subtracted at the input, a linear dry/wet mix, and 50 ms ramps on rate, depth,
    feedback and mix. Its framework twin calls a std::function sine and the delay line out of line for
    every sample, which made it the largest part of the synthesiser's master chain.

    Audio thread only after prepare; values outside the framework's ranges are limited.
*/
class SynthChorus
{
public:
    void prepare (double sampleRate);
    void reset();

    void setRate (float hz);
    void setDepth (float depth);
    void setCentreDelay (float milliseconds);
    void setFeedback (float feedback);
    void setMix (float mix);

    void process (float* samples, int numSamples) noexcept;
    /** first.process (firstSamples) and second.process (secondSamples), with the same results; where
        both are settled their LFO phases step side by side. */
    static void processPair (SynthChorus& first, float* firstSamples, SynthChorus& second, float* secondSamples,
                             int numSamples) noexcept;

private:
    /** No ramp moving, and a delay line the stretches of the settled path cannot read into. */
    bool isSettled() const noexcept;
    /** The LFO phase at each of count samples and after them (count + 1 values), stepped as the
        settled path steps it; phase moves on by count samples. */
    static void stepPhase (float& phase, float increment, float* phases, int count) noexcept;
    /** The settled path over at most 64 samples, with the LFO phases stepPhase gave. */
    void processSettled (float* samples, int numSamples, const float* phases) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> line;
    int writeIndex = 0;
    float lastOutput = 0.0f;
    float lfoPhase = 0.0f; // radians, in single precision as the framework keeps it, so both drift alike
    float centreDelayMs = 7.0f;
    float depth = 0.25f, feedback = 0.0f, mix = 0.5f, rate = 1.0f;
    Audio::LinearRamp rateRamp { 1.0f }, depthRamp { 0.125f }, feedbackRamp, dryRamp { 0.5f }, wetRamp { 0.5f };
};
} // namespace hxv
