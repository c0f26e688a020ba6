/*
 * Splits a stereo buffer into mid and side, scales each with its own ramped gain and puts left and
 * right together again; the side also takes the width and, with bass mono on, two high passes in
 * series. The setters store targets in atomics, which are read once a block and given to the
 * ramps. appliedBassMono remembers the frequency the filters were last designed for, with 0 for
 * off, so a block redesigns them only when the setting has moved.
 */
#include "dsp/MSProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    float dbToGain (float decibels) noexcept
    {
        return std::pow (10.0f, decibels / 20.0f);
    }
} // namespace

MSProcessor::MSProcessor() = default;

void MSProcessor::designSideFilters (double frequency) noexcept
{
    for (auto& filter : sideFilters)
        filter.setHighPass (sampleRate, frequency);
}

void MSProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The ramps last 20 ms, which is 960 samples at 48000 Hz.
    const int rampLength = (int) std::floor (sampleRate * 0.02);

    for (auto* ramp : { &smoothedWidth, &smoothedMid, &smoothedSide })
        ramp->setLength (rampLength);

    appliedBassMono = 0.0;
    reset();
}

void MSProcessor::reset()
{
    // Jumping drops a ramp in progress, so the next block starts at the stored values instead of
    // fading towards them.
    smoothedWidth.jumpTo (width.load (relaxed));
    smoothedMid.jumpTo (dbToGain (midGain.load (relaxed)));
    smoothedSide.jumpTo (dbToGain (sideGain.load (relaxed)));

    for (auto& filter : sideFilters)
        filter.reset();

    const double frequency = bassMonoHz.load (relaxed);

    if (frequency >= 40.0)
    {
        designSideFilters (frequency);
        appliedBassMono = frequency;
    }
    else
    {
        appliedBassMono = 0.0;
    }
}

void MSProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A single channel has no side signal, so it passes unchanged.
    if (! enabled || buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;

    smoothedWidth.setTarget (width.load (relaxed));
    smoothedMid.setTarget (dbToGain (midGain.load (relaxed)));
    smoothedSide.setTarget (dbToGain (sideGain.load (relaxed)));

    const double frequency = bassMonoHz.load (relaxed);
    const bool bassMono = frequency >= 40.0;

    // Moves of up to 0.25 Hz are ignored. Coming from off, appliedBassMono is 0, so even the
    // lowest setting of 40 Hz gets past this test.
    if (bassMono && std::abs (frequency - appliedBassMono) > 0.25)
    {
        // Turning bass mono on starts from clean filters; moving it keeps their state.
        if (appliedBassMono < 40.0)
            for (auto& filter : sideFilters)
                filter.reset();

        designSideFilters (frequency);
        appliedBassMono = frequency;
    }
    else if (! bassMono && appliedBassMono >= 40.0)
    {
        for (auto& filter : sideFilters)
            filter.reset();

        appliedBassMono = 0.0;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float w = smoothedWidth.getNext();
        const float m = smoothedMid.getNext();
        const float s = smoothedSide.getNext();
        const float l = left[i], r = right[i];
        float side = (l - r) * 0.5f;

        // The mid is not filtered, so below the crossover both outputs carry nearly the same
        // signal.
        if (bassMono)
            side = (float) sideFilters[1].processGuarded (0, sideFilters[0].processGuarded (0, side));

        const float mid = (l + r) * 0.5f * m;
        // With unity gains, left 1 and right 0 give mid 0.5 and side 0.5: width 1 returns 1 and 0,
        // width 0 gives 0.5 on both, and width 2 gives 1.5 and -0.5.
        left[i] = mid + s * side * w;
        right[i] = mid - s * side * w;
    }
}

void MSProcessor::setWidth (float value) { width.store (juce::jlimit (0.0f, 2.0f, value), relaxed); }
void MSProcessor::setMidGainDb (float value) { midGain.store (juce::jlimit (-12.0f, 12.0f, value), relaxed); }
void MSProcessor::setSideGainDb (float value) { sideGain.store (juce::jlimit (-12.0f, 12.0f, value), relaxed); }

void MSProcessor::setBassMonoHz (float value)
{
    // The stored value is either 0 or within 40..500, which is why a test against 40 serves as the
    // on/off switch elsewhere.
    bassMonoHz.store (std::isfinite (value) && value >= 40.0f ? std::min (value, 500.0f) : 0.0f, relaxed);
}

bool MSProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "width")
        setWidth (value);
    else if (key == "mid_gain" || key == "mid_gain_db")
        setMidGainDb (value);
    else if (key == "side_gain" || key == "side_gain_db")
        setSideGainDb (value);
    else if (key == "xover_hz" || key == "bass_mono_hz")
        setBassMonoHz (value);
    else
        return false;

    return true;
}

void MSProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("width", (double) width.load (relaxed));
    object.setProperty ("mid_gain", (double) midGain.load (relaxed));
    object.setProperty ("side_gain", (double) sideGain.load (relaxed));
    object.setProperty ("xover_hz", (double) bassMonoHz.load (relaxed));
}
} // namespace Audio
