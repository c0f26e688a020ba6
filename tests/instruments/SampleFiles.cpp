/*
 * Fills a buffer with one constant per channel, taking the channel count from the length of the
 * list, and writes it out as a WAV.
 */
#include "SampleFiles.h"

#include <vector>

namespace instrumenttest
{
juce::File writeConstantWav (const juce::File& file, std::initializer_list<float> values, int frames, double sampleRate)
{
    const std::vector<float> perChannel (values);
    const auto channels = (int) perChannel.size();
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), perChannel[(size_t) c], frames);

    // A juce::FileOutputStream appends to a file that exists, so the old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) channels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
} // namespace instrumenttest
