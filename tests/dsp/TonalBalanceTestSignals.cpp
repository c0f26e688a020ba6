/*
 * Builds the test signals (pink noise, white noise and sines) and saves a buffer as a WAV file.
 * Pink noise is shaped in the frequency domain, turned into one period of samples, scaled to the
 * wanted rms and repeated to fill the buffer. White noise is handed on to the shared processor
 * test support.
 */
#include "dsp/TonalBalanceTestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

namespace analysistest
{
juce::AudioBuffer<float> makePinkNoise (int channels, int samples, float rms, int seed)
{
    constexpr int order = 16;
    constexpr int period = 1 << order;
    juce::dsp::FFT fft (order);
    juce::Random random (seed);

    // Each channel gets its own phases, so the channels are uncorrelated.
    juce::AudioBuffer<float> out (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
    {
        std::vector<float> data ((size_t) period * 2, 0.0f);
        // Bin 0 and the top bin stay zero, so a period has no DC offset.
        for (int k = 1; k < period / 2; ++k)
        {
            // Power is the magnitude squared, so it falls as 1/k: bin 4 gets magnitude 0.5 and
            // power 0.25.
            const double magnitude = 1.0 / std::sqrt ((double) k);
            const double phase = random.nextDouble() * juce::MathConstants<double>::twoPi;
            data[(size_t) (2 * k)] = (float) (magnitude * std::cos (phase));
            data[(size_t) (2 * k + 1)] = (float) (magnitude * std::sin (phase));
        }
        fft.performRealOnlyInverseTransform (data.data());

        double sumSquares = 0.0;
        for (int i = 0; i < period; ++i)
            sumSquares += (double) data[(size_t) i] * data[(size_t) i];
        // The level is measured over the whole period, so a buffer shorter than 65536 samples can
        // deviate from the requested rms.
        const auto gain = (float) (rms / std::sqrt (sumSquares / period));

        auto* dest = out.getWritePointer (ch);
        for (int i = 0; i < samples; ++i)
            dest[i] = data[(size_t) (i % period)] * gain;
    }
    return out;
}

juce::AudioBuffer<float> makeWhiteNoise (int channels, int samples, float amplitude, int seed)
{
    return dsptest::makeNoise (channels, samples, amplitude, seed);
}

juce::AudioBuffer<float> makeSine (int channels, int samples, double hz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> out (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
        for (int ch = 0; ch < channels; ++ch)
            out.setSample (ch, i, v);
    }
    return out;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only once a writer exists; on the failure path above, the unique_ptr still deletes
    // the stream.
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace analysistest
