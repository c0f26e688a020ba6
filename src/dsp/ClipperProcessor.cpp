/*
 * Drives the signal into a soft or hard clipper, either directly or at twice the sample rate, and
 * records the largest gain reduction of the block. processBlock takes one snapshot of the atomic
 * parameters and passes it to the chosen path. The oversampled path works in pieces of the
 * prepared size, with scratch buffers and a small ring that delays the driven signal for delta
 * mode. prepareToPlay sets up all of this and must run first. Delta mode outputs what the clipper
 * removed instead of the clipped signal.
 */
#include "dsp/ClipperProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // Must stay a power of two: positions wrap with a mask of ringSize - 1.
    constexpr int ringSize = 64;

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    // Raises maximum to the reduction of this sample in dB: a driven 1.0 clipped to 0.5 counts as
    // about 6.02. The small floors keep silence out of the measure and the division away from
    // zero.
    void trackReduction (float driven, float clipped, float& maximum) noexcept
    {
        const float v = std::abs (driven), y = std::abs (clipped);

        if (v > y && v > 0.000001f)
        {
            const float d = 20.0f * std::log10 (v / std::max (y, 0.000001f));

            if (std::isfinite (d) && d > maximum)
                maximum = d;
        }
    }
} // namespace

// One block's parameters as linear gains, read once so that a change from elsewhere cannot take
// effect halfway through a block.
struct ClipperProcessor::BlockSettings
{
    float drive, ceiling, output, mix, knee;
    bool delta;
};

// Two channels and one doubling stage, which is 2x. Integer latency is off, so the delay may be
// fractional, and the dry ring has to interpolate.
ClipperProcessor::ClipperProcessor()
    : oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
}

ClipperProcessor::~ClipperProcessor() = default;

// Leaves samples up to the knee start alone and bends the rest towards the ceiling c. With a knee
// of 0.5 the bend starts at 0.75 of the ceiling, and an input exactly at the ceiling comes out at
// about 0.94 of it. The curve joins the straight part with the same slope, so there is no corner.
// Non-finite input gives 0, not the ceiling.
float ClipperProcessor::softClip (float a, float c, float k) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (c) || c <= 0.0f)
        return 0.0f;

    const float kneeAmount = std::isfinite (k) ? juce::jlimit (0.0f, 1.0f, k) : 0.0f;
    const float e = 1.0f - kneeAmount / 2.0f;
    const float r = std::abs (a / c);

    if (r <= e)
        return a;

    const float s = a / c >= 0.0f ? c : -c;

    // Without a knee, e is 1 and the formula below would divide by zero, so this is a plain hard
    // clip.
    if (kneeAmount < 0.0001f)
        return s;

    const float q = std::tanh ((r - e) / (1.0f - e)) * (1.0f - e) + e;
    return finiteOrZero (std::min (q, 1.0f) * s);
}

void ClipperProcessor::clearDryDelay() noexcept
{
    for (auto& channel : dryRing)
        std::fill (std::begin (channel), std::end (channel), 0.0f);

    ringWrite[0] = ringWrite[1] = 0;
}

void ClipperProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (64, maximumBlockSize > 0 ? maximumBlockSize : 512);

    oversampler.initProcessing ((size_t) blockSize);
    oversampler.reset();
    // The ring is read up to whole + 1 slots back. At 62 that is 63, the oldest slot of 64; one
    // more would wrap round to the sample just written.
    latency = juce::jlimit (0.0f, 62.0f, oversampler.getLatencyInSamples());

    for (auto* scratch : { &dryBuffer, &wetBuffer })
    {
        // Buffers that already have the right size are kept, so preparing again with the same
        // block size does not resize them.
        if (scratch->getNumChannels() != 2 || scratch->getNumSamples() != blockSize)
            scratch->setSize (2, blockSize);

        scratch->clear();
    }

    clearDryDelay();
    oversamplingActive = false;
    lastGainReduction.store (0.0f, relaxed);
    prepared = true;
}

void ClipperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The buffer passes unchanged and the reading drops to 0, so it does not show an old
    // reduction.
    if (! prepared || ! enabled)
    {
        lastGainReduction.store (0.0f, relaxed);
        return;
    }

    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    const BlockSettings settings { juce::Decibels::decibelsToGain (drive.load (relaxed)),
                                   std::max (juce::Decibels::decibelsToGain (ceiling.load (relaxed)), 0.000001f),
                                   juce::Decibels::decibelsToGain (output.load (relaxed)),
                                   mix.load (relaxed),
                                   knee.load (relaxed),
                                   delta.load (relaxed) >= 0.5f };

    const bool useOversampling = oversample.load (relaxed) >= 0.5f
                                 && dryBuffer.getNumChannels() >= 2 && wetBuffer.getNumChannels() >= 2
                                 && dryBuffer.getNumSamples() >= blockSize && wetBuffer.getNumSamples() >= blockSize;

    // While the direct path runs, the oversampler and ring stand still. They are cleared when
    // oversampling comes back on, so that old audio does not leak into the output.
    if (useOversampling && ! oversamplingActive)
    {
        oversampler.reset();
        clearDryDelay();
    }

    oversamplingActive = useOversampling;

    const float reduction = useOversampling ? processOversampled (buffer, channels, settings)
                                            : processDirect (buffer, channels, settings);
    lastGainReduction.store (reduction, relaxed);
}

float ClipperProcessor::processDirect (juce::AudioBuffer<float>& buffer, int channels, const BlockSettings& s) noexcept
{
    float maximum = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = finiteOrZero (samples[i]);
            const float v = s.drive * x;
            const float y = softClip (v, s.ceiling, s.knee);
            trackReduction (v, y, maximum);
            // With a drive gain of 2, a ceiling of 1 and no knee, an input of 0.8 is driven to 1.6
            // and clipped to 1. Delta gives 0.6, while a mix of 0.5 gives 0.5 + 0.4 = 0.9, both at
            // unity output. Delta ignores the mix.
            const float out = s.delta ? (v - y) * s.output : s.output * y * s.mix + x * (1.0f - s.mix);
            samples[i] = finiteOrZero (out);
        }
    }

    return maximum;
}

float ClipperProcessor::processOversampled (juce::AudioBuffer<float>& buffer, int channels, const BlockSettings& s) noexcept
{
    float maximum = 0.0f;
    // A latency of 3.25 splits into 3 whole samples and a fraction of 0.25, which weights the
    // sample four back by 0.25 and the one three back by 0.75.
    const int whole = (int) latency;
    const float fraction = latency - (float) whole;

    // The oversampler and scratch buffers are sized for blockSize, so a longer host block is cut
    // into pieces.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        bool bad = false;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* input = buffer.getReadPointer (ch, start);
            auto* dry = dryBuffer.getWritePointer (ch);
            auto* wet = wetBuffer.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                dry[i] = finiteOrZero (input[i]);
                wet[i] = s.drive * dry[i];
            }
        }

        // The oversampler always runs on two channels, so a mono block is run as a pair.
        if (channels == 1)
        {
            dryBuffer.copyFrom (1, 0, dryBuffer, 0, 0, n);
            wetBuffer.copyFrom (1, 0, wetBuffer, 0, 0, n);
        }

        // The ring delays the driven signal by the oversampler's latency, so delta mode subtracts
        // the clipped signal from a copy that lines up with it.
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dry = dryBuffer.getWritePointer (ch);
            const auto* wet = wetBuffer.getReadPointer (ch);
            auto* ring = dryRing[ch];
            int w = ringWrite[ch];

            for (int i = 0; i < n; ++i)
            {
                // Written in every mode, so delta finds a filled history when it is switched on
                // mid-stream.
                ring[w] = wet[i];

                if (s.delta)
                    dry[i] = fraction * ring[(w - whole - 1) & (ringSize - 1)]
                             + (1.0f - fraction) * ring[(w - whole) & (ringSize - 1)];

                w = (w + 1) & (ringSize - 1);
            }

            ringWrite[ch] = w;
        }

        juce::dsp::AudioBlock<float> wetBlock (wetBuffer.getArrayOfWritePointers(), 2, 0, (size_t) n);
        // The returned block is the oversampler's own memory. Clipping it in place is what hands
        // the result to processSamplesDown, which writes back into wetBuffer.
        auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (wetBlock));

        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            auto* samples = up.getChannelPointer (ch);

            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                float v = samples[i];

                if (! std::isfinite (v))
                {
                    v = 0.0f;
                    // The value is replaced here, but the oversampler's filters may still hold the
                    // cause, so they are reset at the end of the piece.
                    bad = true;
                }

                const float y = softClip (v, s.ceiling, s.knee);
                trackReduction (v, y, maximum);
                samples[i] = finiteOrZero (y);
            }
        }

        oversampler.processSamplesDown (wetBlock);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* dry = dryBuffer.getReadPointer (ch);
            const auto* wet = wetBuffer.getReadPointer (ch);
            auto* out = buffer.getWritePointer (ch, start);

            for (int i = 0; i < n; ++i)
            {
                float h = wet[i];

                if (! std::isfinite (h))
                {
                    h = 0.0f;
                    bad = true;
                }

                // The filter on the way down can overshoot the clipped level, so the ceiling is
                // enforced once more at the original rate.
                h = juce::jlimit (-s.ceiling, s.ceiling, h);
                const float value = s.delta ? (dry[i] - h) * s.output : s.output * h * s.mix + (1.0f - s.mix) * dry[i];
                out[i] = finiteOrZero (value);
            }
        }

        if (bad)
        {
            // Ring and oversampler are cleared together so that both restart from silence at the
            // same sample.
            oversampler.reset();
            clearDryDelay();
        }
    }

    return maximum;
}

void ClipperProcessor::reset()
{
    oversampler.reset();
    clearDryDelay();
    // Makes the next oversampled block count as a fresh start.
    oversamplingActive = false;
    lastGainReduction.store (0.0f, relaxed);
}

bool ClipperProcessor::setParameter (const juce::String& key, float value)
{
    // NaN would pass through the clamps below, so it is refused before any store.
    if (! std::isfinite (value))
        return false;

    if (key == "drive_db" || key == "drive")
        drive.store (juce::jlimit (0.0f, 24.0f, value), relaxed);
    else if (key == "ceiling_db" || key == "ceiling")
        ceiling.store (juce::jlimit (-18.0f, 0.0f, value), relaxed);
    else if (key == "knee")
        knee.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    else if (key == "mix")
        mix.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    else if (key == "output_db" || key == "output")
        output.store (juce::jlimit (-12.0f, 12.0f, value), relaxed);
    else if (key == "delta" || key == "delta_mode")
        delta.store (switchValue (value), relaxed);
    else if (key == "oversample")
        oversample.store (switchValue (value), relaxed);
    else
        return false;

    return true;
}

void ClipperProcessor::writeParameters (juce::DynamicObject& object)
{
    // Of the paired names, the _db forms are the ones written, in decibels as stored; setParameter
    // accepts them back.
    object.setProperty ("drive_db", (double) drive.load (relaxed));
    object.setProperty ("ceiling_db", (double) ceiling.load (relaxed));
    object.setProperty ("knee", (double) knee.load (relaxed));
    object.setProperty ("mix", (double) mix.load (relaxed));
    object.setProperty ("output_db", (double) output.load (relaxed));
    const double deltaOn = delta.load (relaxed) >= 0.5f ? 1.0 : 0.0;
    object.setProperty ("delta", deltaOn);

    // The second name for delta is written only when holds accepts it, and then carries the same
    // value as the first.
    if (holds (object, "delta_mode"))
        object.setProperty ("delta_mode", deltaOn);

    object.setProperty ("oversample", oversample.load (relaxed) >= 0.5f ? 1.0 : 0.0);
}
} // namespace Audio
