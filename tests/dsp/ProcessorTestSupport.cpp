/*
 * Supplies the signals, measurements and processor list that the tests share. The make functions
 * return buffers that own their samples, render sends such a buffer through a processor in place,
 * and the measuring functions then judge one channel or the whole buffer. Results are repeatable
 * because noise comes from a fixed seed unless the caller picks another. writtenKeys and
 * writtenValue look at a processor's parameters through a new empty object, and allProcessors ties
 * each processor to the behaviour expected of it.
 */
#include "ProcessorTestSupport.h"

#include "dsp/AudioTrackChorusProcessor.h"
#include "dsp/AudioTrackFilterProcessor.h"
#include "dsp/ClipperProcessor.h"
#include "dsp/CompressorProcessor.h"
#include "dsp/DelayProcessor.h"
#include "dsp/EQProcessor.h"
#include "dsp/GainProcessor.h"
#include "dsp/LimiterProcessor.h"
#include "dsp/MSProcessor.h"
#include "dsp/MultibandProcessor.h"
#include "dsp/PanProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/SaturationProcessor.h"
#include "dsp/TransientShaperProcessor.h"

#include <cmath>

namespace dsptest
{
// Each channel starts 0.3 radians after the one before, so left and right differ and stereo
// processing has a side signal to work on.
juce::AudioBuffer<float> makeSine (int channels, int samples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + ch * 0.3));

    return buffer;
}

// nextFloat lies in [0, 1), which is mapped to [-amplitude, amplitude): with 0.7, a draw of 0
// gives -0.7 and 0.5 gives 0. Channels are filled one after the other from a single generator, so
// they differ from each other, but the same seed and size give the same buffer again.
juce::AudioBuffer<float> makeNoise (int channels, int samples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

juce::AudioBuffer<float> makeImpulse (int channels, int samples, int position)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // A new AudioBuffer does not set its samples to zero, so without this the impulse would sit
    // among leftover memory.
    buffer.clear();

    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, position, 1.0f);

    return buffer;
}

juce::AudioBuffer<float> makeSweep (int channels, int samples, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // ln(1000) is the growth that takes 20 Hz to 20 kHz over the whole duration.
    const double duration = samples / sampleRate, ratio = std::log (1000.0);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / sampleRate;
            // The integral of the frequency 20 * exp(ratio * t / duration), not frequency times t,
            // which would sweep at the wrong speed. The phase starts at 0, and halfway through the
            // frequency is 20 * sqrt(1000), about 632 Hz.
            const double phase = juce::MathConstants<double>::twoPi * 20.0 * duration / ratio * (std::exp (ratio * t / duration) - 1.0);
            buffer.setSample (ch, i, amplitude * (float) std::sin (phase - ch * juce::MathConstants<double>::halfPi));
        }
    }

    return buffer;
}

juce::AudioBuffer<float> makeBursts (int channels, int samples, double sampleRate, float amplitude)
{
    auto buffer = makeNoise (channels, samples, amplitude, 99);
    // Samples between burst starts: 12000 at 48 kHz, of which the first 2880 carry sound. The
    // sample rate must be at least 4, or the remainder below would divide by zero.
    const int period = (int) (sampleRate / 4.0);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < samples; ++i)
        {
            const double t = (i % period) / sampleRate;
            // With a time constant of 15 ms, the level has dropped to exp(-4), about 2 %, when the
            // burst is cut to silence at 60 ms.
            buffer.setSample (ch, i, t < 0.06 ? buffer.getSample (ch, i) * (float) std::exp (-t / 0.015) : 0.0f);
        }
    }

    return buffer;
}

// The length is taken from expected, so actual must have at least as many samples. A largest error
// of 0.001 against a peak of 1.0 gives -60 dB.
double peakDifferenceDb (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int channel)
{
    double difference = 0.0;

    for (int i = 0; i < expected.getNumSamples(); ++i)
        difference = std::max (difference, std::abs ((double) actual.getSample (channel, i) - expected.getSample (channel, i)));

    const double level = peak (expected, channel, 0, expected.getNumSamples());
    // Both numbers must be above zero for the division and the logarithm to make sense; otherwise
    // the fixed floor is returned.
    return difference > 0.0 && level > 0.0 ? 20.0 * std::log10 (difference / level) : -400.0;
}

// State carries over from block to block and from one call to the next, since nothing is reset
// here. blockSize must be positive, or the loop would not advance.
void render (Audio::ProcessorBase& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // Shortens the last block when the size does not divide the length: 300 samples in blocks
        // of 128 give 128, 128 and 44.
        const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// Compares bits, not values: 0.0 and -0.0 count as different, while NaNs with the same bits count
// as equal. Both buffers must have the given channel.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;

    return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

// Covers start up to but not including end, and returns 0 for an empty range. Summing in double
// keeps small samples from getting lost in a long sum.
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return end > start ? std::sqrt (sum / (end - start)) : 0.0;
}

double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double highest = 0.0;

    // std::max keeps the old value when the new one is NaN, so NaN samples are skipped; use
    // allFinite first where they matter.
    for (int i = start; i < end; ++i)
        highest = std::max (highest, (double) std::abs (buffer.getSample (channel, i)));

    return highest;
}

// DynamicObject keeps properties in the order they were added, so the result shows the order of
// writing.
juce::StringArray writtenKeys (Audio::ProcessorBase& processor)
{
    juce::DynamicObject object;
    processor.writeParameters (object);
    juce::StringArray keys;

    for (auto& property : object.getProperties())
        keys.add (property.name.toString());

    return keys;
}

// Gives a void var if the processor does not write this key into an empty object.
juce::var writtenValue (Audio::ProcessorBase& processor, const juce::String& key)
{
    juce::DynamicObject object;
    processor.writeParameters (object);
    return object.getProperty (key);
}

// Builds the list anew on each call; every make call returns a separate processor. The four flags
// are filled in by position and share one type, so swapping two still compiles but changes what
// the tests expect. The clipper appears twice, the second time with oversampling on, so both paths
// get tested; looking up "Clipper" by name finds only the plain entry.
std::vector<ProcessorCase> allProcessors()
{
    //        name, make, waitsForPrepare, shapesAllChannels, honoursEnabled, cleansNonFinite, audible settings
    return {
        { "Reverb", [] { return std::make_unique<Audio::ReverbProcessor>(); }, true, false, true, true, { { "mix", 0.8f } } },
        { "Delay", [] { return std::make_unique<Audio::DelayProcessor>(); }, true, false, true, true, { { "time_ms", 5.0f }, { "mix", 0.7f } } },
        { "EQ", [] { return std::make_unique<Audio::EQProcessor>(); }, false, false, true, false, { { "low_gain", 9.0f }, { "mid_gain", -9.0f } } },
        { "Compressor", [] { return std::make_unique<Audio::CompressorProcessor>(); }, true, false, true, true, { { "threshold", -40.0f }, { "ratio", 10.0f } } },
        { "Saturation", [] { return std::make_unique<Audio::SaturationProcessor>(); }, false, true, true, false, { { "drive", 0.8f }, { "mix", 1.0f } } },
        { "Limiter", [] { return std::make_unique<Audio::LimiterProcessor>(); }, true, false, true, true, { { "ceiling", -12.0f } } },
        { "Clipper", [] { return std::make_unique<Audio::ClipperProcessor>(); }, true, false, true, true, { { "drive_db", 18.0f }, { "ceiling_db", -6.0f } } },
        { "Clipper oversampled", [] { return std::make_unique<Audio::ClipperProcessor>(); }, true, false, true, true,
          { { "drive_db", 18.0f }, { "ceiling_db", -6.0f }, { "oversample", 1.0f } } },
        { "Transient Shaper", [] { return std::make_unique<Audio::TransientShaperProcessor>(); }, false, false, true, false,
          { { "attack_db", 12.0f }, { "sustain_db", -12.0f }, { "sc_hpf_hz", 120.0f } } },
        { "Multiband Crossover", [] { return std::make_unique<Audio::MultibandProcessor>(); }, true, false, true, true,
          { { "low_gain_db", 6.0f }, { "high_width", 1.8f }, { "mid_gain_db", -6.0f } } },
        { "Gain", [] { return std::make_unique<Audio::GainProcessor>(); }, true, true, false, false, { { "gain_db", -6.0f } } },
        { "Pan", [] { return std::make_unique<Audio::PanProcessor>(); }, true, false, false, false, { { "pan", 0.6f } } },
        { "M/S Processor", [] { return std::make_unique<Audio::MSProcessor>(); }, false, false, true, false,
          { { "width", 1.7f }, { "bass_mono_hz", 150.0f }, { "mid_gain", 3.0f } } },
        { "Chorus", [] { return std::make_unique<hxv::AudioTrackChorusProcessor>(); }, true, false, false, true, { { "mix", 0.8f } } },
        { "Filter", [] { return std::make_unique<hxv::AudioTrackFilterProcessor>(); }, true, false, false, true,
          { { "cutoff", 0.3f }, { "resonance", 0.6f } } },
    };
}
} // namespace dsptest
