/*
 * Mixes each input sample with a delayed one and feeds part of the delayed signal back into the
 * line. prepareToPlay must run first, since processBlock passes audio through untouched until
 * then. Parameters arrive through atomics: a new time raises a flag that the next processed block
 * turns into samples, while feedback and levels are simply read once per block.
 */
#include "dsp/DelayProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }
} // namespace

DelayProcessor::DelayProcessor() = default;

void DelayProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // Sized before updateDelayTime, which clamps against this maximum.
    maximumDelay = (int) (2.0 * sampleRate);
    line.setMaximumDelayInSamples (maximumDelay);
    line.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });
    updateDelayTime();
    parametersDirty.store (false);
    prepared = true;
}

void DelayProcessor::updateDelayTime()
{
    if (sampleRate <= 0.0)
        return;

    // The longest delay is one sample short of two seconds. Taken from our own maximum rather
    // than the line's, whose reported size differs between framework versions.
    const float longest = (float) maximumDelay;
    // For example, 250 ms at 48000 gives 12000 samples. The longest setting, 2000 ms, gives 96000
    // and is cut to 95999 below.
    const float s = (float) ((double) timeMs.load (relaxed) / 1000.0 * sampleRate);

    if (s < 1.0f)
        delaySamples = juce::jmin (longest, 1.0f);
    else
        delaySamples = juce::jlimit (0.0f, longest, juce::jmin (s, juce::jmax (longest - 1.0f, 1.0f)));

    line.setDelay (delaySamples);
}

void DelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    // The flag is cleared before the time is read, so a change arriving meanwhile raises it again
    // and is picked up by the next block.
    if (parametersDirty.exchange (false))
        updateDelayTime();

    const float fb = feedback.load (relaxed);
    const float wetGain = levels.getWet();
    const float dryGain = levels.getDry();

    // With one channel both pointers are the same, but the loop then runs for channel 0 alone.
    // Channels past the second are left as they are.
    float* data[2] = { buffer.getWritePointer (0), buffer.getWritePointer (channels - 1) };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = finiteOrZero (data[ch][i]);
            // Popping before pushing means the line can return earlier input only, which is why
            // the delay is kept at one sample or more.
            const float d = finiteOrZero (line.popSample (ch));
            // Cleaned before it enters the line, because a NaN or infinity would otherwise
            // circulate through the feedback for good.
            line.pushSample (ch, finiteOrZero (x + d * fb));
            data[ch][i] = finiteOrZero (x * dryGain + d * wetGain);
        }
    }
}

void DelayProcessor::reset()
{
    if (prepared)
        line.reset();
}

void DelayProcessor::setMix (float value)
{
    levels.setMix (value);
}

bool DelayProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "time_ms" || key == "time" || key == "delay_time")
    {
        timeMs.store (juce::jlimit (1.0f, 2000.0f, value), relaxed);
        parametersDirty.store (true);
    }
    else if (key == "feedback")
    {
        // The cap below 1 makes the echoes fade. No flag is needed, as processBlock reads this
        // value every block.
        feedback.store (juce::jlimit (0.0f, 0.95f, value), relaxed);
    }
    else
    {
        return levels.setParameter (key, value);
    }

    return true;
}

void DelayProcessor::writeParameters (juce::DynamicObject& object)
{
    const double time = timeMs.load (relaxed);

    // Writes the time back under the alias the object already uses, so one setting does not end up
    // under two keys; time_ms wins when present and is the default.
    if (holds (object, "time") && ! holds (object, "time_ms"))
        object.setProperty ("time", time);
    else if (holds (object, "delay_time") && ! holds (object, "time_ms"))
        object.setProperty ("delay_time", time);
    else
        object.setProperty ("time_ms", time);

    object.setProperty ("feedback", (double) feedback.load (relaxed));
    levels.write (object);
}
} // namespace Audio
