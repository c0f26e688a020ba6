#pragma once

/*  The rendered audio file the transport plays in place of the MIDI sequence.

    What it owns: the file's reader, the thread that reads it ahead, the source that plays it and
    the resampler that plays it at the transport's rate; the file's path.

    What it must never do: read the disk on the audio thread; the read-ahead thread does that.

    Threads: loaded, unloaded, started, stopped and moved on the message thread; the render plays
    it and moves it back when it loops. The path has its own lock.
*/

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace hxv
{
class AudioFileSource
{
public:
    AudioFileSource() = default;
    ~AudioFileSource();

    /** Reads the file through the formats, to play at the ratio, prepared for the block size and
        rate when both are set. Call it unloaded; false (and nothing loaded) when the file is no
        regular file or no format reads it. */
    bool load (juce::AudioFormatManager& formats, const juce::File& file, int blockSize, double sampleRate,
               double ratio);
    void unload();
    bool isLoaded() const noexcept { return loaded.load(); }
    juce::String getPath() const;

    /** In seconds of the file; 0 when none is loaded. */
    double getLength() const;
    double getPosition() const;
    /** Moves to the position (not below 0) and drops what the resampler held. */
    void moveTo (double seconds);
    /** Moves to the position and plays on from there, as the render does when it loops. */
    void restartFrom (double seconds);
    void start() { transportSource.start(); }
    void stop() { transportSource.stop(); }
    bool hasStreamFinished() const noexcept { return transportSource.hasStreamFinished(); }
    void setRatio (double ratio) { resampler.setResamplingRatio (ratio); }
    void flush() { resampler.flushBuffers(); }

    void prepare (int blockSize, double sampleRate);
    void release();
    /** Audio thread: the file's next block, resampled, into the buffer. */
    void render (const juce::AudioSourceChannelInfo& info) { resampler.getNextAudioBlock (info); }

private:
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::TimeSliceThread readAheadThread { "Audio file read-ahead" };
    juce::AudioTransportSource transportSource;
    juce::ResamplingAudioSource resampler { &transportSource, false, 2 };
    std::atomic<bool> loaded { false };
    mutable juce::CriticalSection pathLock;
    juce::String path; // pathLock

    JUCE_DECLARE_NON_COPYABLE (AudioFileSource)
};
} // namespace hxv
