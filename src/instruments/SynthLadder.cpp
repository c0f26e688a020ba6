/*
 * Sets up the one-channel ladder filter that tick runs: output weights, drive gains, the shared
 * tanh table and the ramp targets. prepare fixes the coefficient scale and ramp length for a
 * sample rate, then reapplies the stored cutoff and resonance. Later changes to those two glide,
 * while mode and drive act at once.
 */
#include "instruments/SynthLadder.h"

#include <cmath>

namespace hxv
{
namespace
{
std::array<float, 5> weightsFor (juce::dsp::LadderFilterMode mode, float& comp) noexcept
{
    using Mode = juce::dsp::LadderFilterMode;
    std::array<float, 5> w {};

    switch (mode)
    {
        case Mode::LPF12: w = { 0, 0, 1, 0, 0 }; comp = 0.5f; break;
        // Weights that sum to 0 cancel a steady input, at which all the stages settle to one
        // level.
        case Mode::HPF12: w = { 1, -2, 1, 0, 0 }; comp = 0.0f; break;
        case Mode::BPF12: w = { 0, 0, -1, 1, 0 }; comp = 0.5f; break;
        case Mode::HPF24: w = { 1, -4, 6, -4, 1 }; comp = 0.0f; break;
        case Mode::BPF24: w = { 0, 0, 1, -2, 1 }; comp = 0.5f; break;
        case Mode::LPF24:
        default: w = { 0, 0, 0, 0, 1 }; comp = 0.5f; break;
    }

    for (auto& value : w)
        value *= 1.2f;

    return w;
}
} // namespace

const std::array<float, SynthLadder::tablePoints + 1>& SynthLadder::tanhTable() noexcept
{
    static const auto values = []
    {
        std::array<float, tablePoints + 1> t {};

        for (int i = 0; i < tablePoints; ++i)
            t[(size_t) i] = std::tanh (juce::jmap ((float) i, 0.0f, (float) (tablePoints - 1), -5.0f, 5.0f));

        // At x = 5 saturate's index is 127 and it also reads entry 128, hence the spare copy.
        t[tablePoints] = t[tablePoints - 1];
        return t;
    }();
    return values;
}

void SynthLadder::Ramp::setTarget (float value) noexcept
{
    // A repeated target leaves a ramp under way alone instead of starting its count again.
    if (value == target)
        return;

    if (steps <= 0)
    {
        current = target = value;
        countdown = 0;
        return;
    }

    target = value;
    countdown = steps;
    step = (target - current) / (float) countdown;
}

SynthLadder::SynthLadder() noexcept : table (tanhTable())
{
    weights = weightsFor (mode, comp);
    drive = 0.0f; // so that the gains are worked out
    setDrive (1.2f);
    prepare (1000.0);
}

void SynthLadder::prepare (double sampleRate) noexcept
{
    cutoffScaler = (float) (-2.0 * juce::MathConstants<double>::pi / sampleRate);
    const auto steps = (int) std::floor (0.05 * sampleRate);
    cutoffTransform.steps = scaledResonance.steps = steps;
    // Needs the new cutoffScaler: 200 Hz at 48000 Hz gives exp (-0.0262), about 0.974.
    setCutoffFrequencyHz (cutoffHz);
    setResonance (resonance);
    // Snaps both ramps, so that playing starts at the targets just set.
    reset();
}

void SynthLadder::setMode (Mode newMode) noexcept
{
    if (newMode == mode)
        return;

    weights = weightsFor (newMode, comp);
    mode = newMode;
    reset();
}

void SynthLadder::reset() noexcept
{
    state.fill (0.0f);
    cutoffTransform.snap();
    scaledResonance.snap();
}

void SynthLadder::setCutoffFrequencyHz (float hz) noexcept
{
    cutoffHz = hz;
    cutoffTransform.setTarget (std::exp (cutoffHz * cutoffScaler));
}

void SynthLadder::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    // Maps 0 to 0.1 and 1 to 1, so tick's factor of 4 gives feedback of 0.4 to 4.
    scaledResonance.setTarget (juce::jmap (resonance, 0.1f, 1.0f));
}

void SynthLadder::setDrive (float newDrive) noexcept
{
    // The voice loops set it every chunk; the powers are only worth taking when it moves.
    if (newDrive == drive)
        return;

    drive = newDrive;
    gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;
}
} // namespace hxv
