/*
 * Filters up to two channels in place with a resonant low pass and blends the result with the dry
 * signal. Cutoff and resonance reach the filter through atomics and a dirty flag that processBlock
 * takes before it recomputes the coefficients, while the mix is read directly for each block. Work
 * is split into pieces that fit the scratch buffer, which holds the dry copy. Nothing is processed
 * before prepareToPlay.
 */
#include "dsp/AudioTrackFilterProcessor.h"

#include <cmath>

namespace hxv
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

AudioTrackFilterProcessor::AudioTrackFilterProcessor()
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    // 0.7 on the curve is 60 * 300^0.7, about 3252 Hz. The flag this raises is dropped, because
    // prepareToPlay computes the coefficients anyway.
    setCutoff (0.7f);
    dirty.store (false);
}

void AudioTrackFilterProcessor::updateCoefficients()
{
    const float hz = cutoffHz.load (relaxed);
    // The filter's design needs a cutoff below half the sample rate. At 8000 Hz the limit is 3600
    // Hz; at 44100 Hz it is 19845 Hz, above the highest cutoff setCutoff stores.
    effectiveCutoff = hz < 40.0f ? 40.0f : std::min (hz, std::max (0.45f * (float) sampleRate, 40.0f));
    filter.setCutoffFrequency (effectiveCutoff);
    // Maps the stored 0..0.95 to 0.707..6.407; the default 0.25 gives 2.207.
    filter.setResonance (0.707f + 6.0f * resonance.load (relaxed));
}

void AudioTrackFilterProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (! std::isfinite (newSampleRate) || newSampleRate < 8000.0) ? 44100.0 : newSampleRate;
    blockSize = juce::jmax (64, maximumBlockSize <= 0 ? 512 : maximumBlockSize);
    filter.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    scratch.setSize (2, blockSize);
    scratch.clear();
    updateCoefficients();
    dirty.store (false);
    prepared = true;
}

void AudioTrackFilterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Read once, so the choice to blend and the weights agree for the whole block even if setMix
    // runs meanwhile.
    const float wet = mix.load (relaxed);

    if (! prepared || wet <= 0.001f || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (dirty.exchange (false, std::memory_order_acq_rel))
        updateCoefficients();

    const int piece = juce::jlimit (1, blockSize, scratch.getNumSamples() > 0 ? scratch.getNumSamples() : blockSize);
    // From 0.999 up the output counts as fully wet and the dry copy is skipped.
    const bool blend = wet < 0.999f && scratch.getNumChannels() >= channels && scratch.getNumSamples() >= piece;

    for (int start = 0; start < buffer.getNumSamples(); start += piece)
    {
        const int n = juce::jmin (piece, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, start, n);
        clearNonFinite (view, channels);

        // The copy must be taken after cleaning and before the filter overwrites the samples.
        if (blend)
            for (int ch = 0; ch < channels; ++ch)
                scratch.copyFrom (ch, 0, view, ch, 0, n);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = view.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
                samples[i] = filter.processSample (ch, samples[i]);
        }

        // Sample-by-sample processing leaves denormals in the state, so they are flushed once per
        // piece.
        filter.snapToZero();

        // The filter is recursive: a non-finite state would spoil all later output, so it starts
        // again from silence.
        if (clearNonFinite (view, channels))
            filter.reset();

        if (blend)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* samples = view.getWritePointer (ch);
                const auto* dry = scratch.getReadPointer (ch);

                // With a mix of 0.25, a dry 0.8 and a filtered 0.4 give 0.6 + 0.1 = 0.7.
                for (int i = 0; i < n; ++i)
                    samples[i] = dry[i] * (1.0f - wet) + samples[i] * wet;
            }
        }
    }
}

void AudioTrackFilterProcessor::reset()
{
    if (prepared)
        filter.reset();
}

void AudioTrackFilterProcessor::setCutoff (float value)
{
    // Values above 1.5 are hertz, so 2 becomes 40 Hz. Values between 1 and 1.5 count as normalised
    // and clamp to 1, which is 18 kHz; 0.5 gives about 1039 Hz.
    if (value > 1.5f)
    {
        const float hz = juce::jlimit (40.0f, 18000.0f, value);
        cutoffParameter.store (hz, relaxed);
        cutoffHz.store (hz, relaxed);
    }
    else
    {
        const float normalised = juce::jlimit (0.0f, 1.0f, value);
        cutoffParameter.store (normalised, relaxed);
        cutoffHz.store (60.0f * std::pow (300.0f, normalised), relaxed);
    }

    dirty.store (true, std::memory_order_release);
}

void AudioTrackFilterProcessor::setResonance (float value)
{
    resonance.store (juce::jlimit (0.0f, 0.95f, value), relaxed);
    dirty.store (true, std::memory_order_release);
}

void AudioTrackFilterProcessor::setMix (float value)
{
    // No dirty flag is needed, because the mix is not part of the filter's coefficients.
    mix.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
}

bool AudioTrackFilterProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "cutoff")
        setCutoff (value);
    else if (key == "resonance")
        setResonance (value);
    else if (key == "mix")
        setMix (value);
    else
        return false;

    return true;
}

void AudioTrackFilterProcessor::writeParameters (juce::DynamicObject& object)
{
    // Written in the unit it was set in; either form reads back through setCutoff unchanged.
    object.setProperty ("cutoff", (double) cutoffParameter.load (relaxed));
    object.setProperty ("resonance", (double) resonance.load (relaxed));
    object.setProperty ("mix", (double) mix.load (relaxed));
}
} // namespace hxv
