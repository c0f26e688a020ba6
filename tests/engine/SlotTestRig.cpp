/*
 * Builds a half-scale sine in memory and writes it out as a mono 16-bit WAV file.
 */
#include "SlotTestRig.h"

#include <cmath>

namespace slottest
{
juce::File writeSineWav (const juce::File& file, double frequency, double seconds, double sampleRate)
{
    const auto frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> sine (1, frames);

    for (int i = 0; i < frames; ++i)
        sine.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    // juce::FileOutputStream appends to an existing file, so a leftover must go first or its old
    // header would stay in front.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (sine, 0, frames);
    return file;
}
} // namespace slottest
