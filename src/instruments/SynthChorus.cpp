#include "instruments/SynthChorus.h"

#include "instruments/BuiltInSynthDsp.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr float maximumModulationMs = 20.0f; // times half the depth: 10 ms at full depth
constexpr float longestCentreMs = 100.0f;
} // namespace

void SynthChorus::prepare (double newSampleRate)
{
    sampleRate = synthdsp::rateOrDefault (newSampleRate);
    const auto longest = (int) std::ceil ((maximumModulationMs * 0.5f + longestCentreMs) * sampleRate / 1000.0);
    line.assign ((size_t) longest + 2, 0.0f);

    const auto rampLength = (int) std::floor (0.05 * sampleRate);

    for (auto* ramp : { &rateRamp, &depthRamp, &feedbackRamp, &dryRamp, &wetRamp })
        ramp->setLength (rampLength);

    reset();
}

void SynthChorus::reset()
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    lastOutput = 0.0f;
    lfoPhase = 0.0f;
    rateRamp.jumpTo (rate);
    depthRamp.jumpTo (depth * 0.5f);
    feedbackRamp.jumpTo (feedback);
    dryRamp.jumpTo (1.0f - mix);
    wetRamp.jumpTo (mix);
}

void SynthChorus::setRate (float hz)
{
    rate = juce::jlimit (0.0f, 99.0f, hz);
    rateRamp.setTarget (rate);
}

void SynthChorus::setDepth (float newDepth)
{
    depth = juce::jlimit (0.0f, 1.0f, newDepth);
    depthRamp.setTarget (depth * 0.5f);
}

void SynthChorus::setCentreDelay (float milliseconds)
{
    centreDelayMs = juce::jlimit (1.0f, longestCentreMs, milliseconds);
}

void SynthChorus::setFeedback (float newFeedback)
{
    feedback = juce::jlimit (-1.0f, 1.0f, newFeedback);
    feedbackRamp.setTarget (feedback);
}

void SynthChorus::setMix (float newMix)
{
    mix = juce::jlimit (0.0f, 1.0f, newMix);
    dryRamp.setTarget (1.0f - mix);
    wetRamp.setTarget (mix);
}

void SynthChorus::process (float* samples, int numSamples) noexcept
{
    if (line.empty())
        return;

    const auto size = (int) line.size();
    const auto msToSamples = (float) (sampleRate / 1000.0);
    const auto longestDelay = (float) (size - 2);
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto radiansPerHz = twoPi / (float) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // The LFO starts at zero and falls first, as sin (phase - pi) does.
        const auto lfo = -synthdsp::sin2Pi (lfoPhase / (double) twoPi);
        auto next = lfoPhase + radiansPerHz * rateRamp.getNext();

        while (next >= twoPi)
            next -= twoPi;

        lfoPhase = next;

        const auto delayMs = juce::jmax (1.0f, maximumModulationMs * depthRamp.getNext() * lfo + centreDelayMs);
        const auto delay = juce::jlimit (0.0f, longestDelay, delayMs * msToSamples);
        const auto whole = (int) delay;
        const auto fraction = delay - (float) whole;

        const auto input = samples[i];
        line[(size_t) writeIndex] = input - lastOutput;

        auto newer = writeIndex - whole;
        if (newer < 0)
            newer += size;
        const auto older = newer == 0 ? size - 1 : newer - 1;
        const auto wet = line[(size_t) newer] + fraction * (line[(size_t) older] - line[(size_t) newer]);

        writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
        lastOutput = wet * feedbackRamp.getNext();
        samples[i] = input * dryRamp.getNext() + wet * wetRamp.getNext();
    }
}
} // namespace hxv
