#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace arrangementtest
{
/** A sine of the given length, so a decode finds real audio. */
inline juce::AudioBuffer<float> sine (int channels, double seconds, double rate)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    return buffer;
}

/** Writes the audio through the format (16 bits, or the format's own choice for Ogg). */
inline juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                              double rate, int bits = 16)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 5));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

inline juce::File writeWav (const juce::File& file, double seconds, int channels = 1, double rate = 44100.0)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, sine (channels, seconds, rate), rate);
}

/** MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz mono with empty main data: each decodes to 1152
    samples of silence. No encoder is needed to make a file every MP3 decoder reads. */
inline juce::File writeSilentMp3 (const juce::File& file, int frames)
{
    constexpr int frameBytes = 417; // 144 * 128000 / 44100, no padding
    juce::MemoryBlock data ((size_t) (frames * frameBytes), true);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    for (int f = 0; f < frames; ++f)
    {
        auto* frame = bytes + f * frameBytes;
        frame[0] = 0xff;
        frame[1] = 0xfb;
        frame[2] = 0x90;
        frame[3] = 0xc0;
    }
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace arrangementtest
