/*
 * Runs JUCE's chorus over blocks of any length, in pieces no longer than the prepared size.
 * Setters clamp a value, store it in an atomic and raise the dirty flag; the next block that is
 * actually processed takes the flag and passes all values to the chorus. prepareToPlay must come
 * first, since until then processBlock leaves the audio alone. Non-finite samples are replaced by
 * zero on both sides of the chorus.
 */
#include "dsp/AudioTrackChorusProcessor.h"

#include <cmath>

namespace hxv
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

AudioTrackChorusProcessor::AudioTrackChorusProcessor() = default;

void AudioTrackChorusProcessor::applyParameters()
{
    // Every value is inside the chorus's asserted ranges: the setters clamp first.
    chorus.setRate (rate.load (relaxed));
    chorus.setDepth (depth.load (relaxed));
    chorus.setMix (mix.load (relaxed));
    chorus.setCentreDelay (7.0f);
    chorus.setFeedback (0.1f);
}

void AudioTrackChorusProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A non-finite rate or one below 8000 Hz falls back to 44100. The block size becomes 512 when
    // none is given and at least 64 otherwise, so 32 becomes 64.
    const double rateHz = (! std::isfinite (sampleRate) || sampleRate < 8000.0) ? 44100.0 : sampleRate;
    blockSize = juce::jmax (64, maximumBlockSize <= 0 ? 512 : maximumBlockSize);
    chorus.prepare ({ rateHz, (juce::uint32) blockSize, 2 });
    // Allocated here so that processBlock needs no memory of its own for mono input.
    scratch.setSize (2, blockSize);
    scratch.clear();
    applyParameters();
    dirty.store (false);
    prepared = true;
}

void AudioTrackChorusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // At a mix this low the block passes untouched and the dirty flag stays set, so pending
    // changes wait for the next processed block.
    if (! prepared || mix.load (relaxed) <= 0.001f || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    // The flag is taken before the values are read: a setter that runs meanwhile raises it again
    // and the next block picks the change up. The acquire pairs with the release in the setters.
    if (dirty.exchange (false, std::memory_order_acq_rel))
        applyParameters();

    if (buffer.getNumChannels() == 1)
    {
        auto* samples = buffer.getWritePointer (0);
        const int piece = juce::jmin (blockSize, scratch.getNumSamples());

        // With a piece of 512, a block of 1200 samples runs as 512, 512 and 176.
        for (int start = 0; start < buffer.getNumSamples(); start += piece)
        {
            const int n = juce::jmin (piece, buffer.getNumSamples() - start);

            for (int i = 0; i < n; ++i)
            {
                const float x = std::isfinite (samples[start + i]) ? samples[start + i] : 0.0f;
                scratch.setSample (0, i, x);
                scratch.setSample (1, i, x);
            }

            juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), 2, 0, (size_t) n);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
            bool bad = false;

            for (int i = 0; i < n; ++i)
            {
                const float y = scratch.getSample (0, i);
                bad = bad || ! std::isfinite (y);
                samples[start + i] = std::isfinite (y) ? y : 0.0f;
            }

            // The chorus has feedback, so a non-finite value left in its delay line would keep
            // coming back.
            if (bad)
                chorus.reset();
        }

        return;
    }

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // The view points into the caller's buffer, so the chorus works in place. Channels past
        // the second are left as they are.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);
        clearNonFinite (view, 2);
        juce::dsp::AudioBlock<float> block (view);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (clearNonFinite (view, 2))
            chorus.reset();
    }
}

void AudioTrackChorusProcessor::reset()
{
    if (prepared)
        chorus.reset();
}

void AudioTrackChorusProcessor::setRate (float hz)
{
    // The value is stored before the flag is raised, so whoever sees the flag also sees the value.
    rate.store (juce::jlimit (0.05f, 10.0f, hz), relaxed);
    dirty.store (true, std::memory_order_release);
}

void AudioTrackChorusProcessor::setDepth (float value)
{
    depth.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    dirty.store (true, std::memory_order_release);
}

void AudioTrackChorusProcessor::setMix (float value)
{
    mix.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    dirty.store (true, std::memory_order_release);
}

bool AudioTrackChorusProcessor::setParameter (const juce::String& key, float value)
{
    // The clamps let NaN through, because every comparison with it is false, so it has to be
    // refused here.
    if (! std::isfinite (value))
        return false;

    if (key == "rate")
        setRate (value);
    else if (key == "depth")
        setDepth (value);
    else if (key == "mix")
        setMix (value);
    else
        return false;

    return true;
}

void AudioTrackChorusProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("rate", (double) rate.load (relaxed));
    object.setProperty ("depth", (double) depth.load (relaxed));
    object.setProperty ("mix", (double) mix.load (relaxed));
}
} // namespace hxv
