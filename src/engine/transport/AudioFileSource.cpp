/*
 * Plays a file through a chain that the render pulls from its far end: the resampler asks the
 * transport source, which takes samples the read-ahead thread has already fetched from the reader
 * source. The links are raw pointers, so the transport source must let go of a reader source
 * before that is freed. A jump in position also flushes the resampler, or samples from the old
 * place would be heard first.
 */
#include "engine/transport/AudioFileSource.h"

#include "util/RegularFile.h"

namespace hxv
{
AudioFileSource::~AudioFileSource()
{
    // The framework's own stop kills a thread slower than 2 s to wake, as on a loaded machine; with
    // no source left to read it ends at its next wake.
    transportSource.setSource (nullptr);
    // A negative time-out waits for as long as the thread needs.
    readAheadThread.stopThread (-1);
}

bool AudioFileSource::load (juce::AudioFormatManager& formats, const juce::File& file, int blockSize, double sampleRate,
                            double ratio)
{
    if (file.getFullPathName().isEmpty() || util::notARegularFile (file).isNotEmpty())
        return false;

    auto* reader = formats.createReaderFor (file);
    if (reader == nullptr)
        return false;

    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    const auto fileRate = reader->sampleRate;

    // Read ahead on a thread of its own so that the audio thread never waits on the disk.
    if (! readAheadThread.isThreadRunning())
        readAheadThread.startThread();
    // Set before the assignment below frees the old source, so the transport source never points
    // at a freed one.
    transportSource.setSource (newSource.get(), 32768, &readAheadThread, fileRate, 2);
    readerSource = std::move (newSource);
    transportSource.setPosition (0.0);

    if (sampleRate > 0.0 && blockSize > 0)
        prepare (blockSize, sampleRate);

    resampler.setResamplingRatio (ratio);
    resampler.flushBuffers();

    loaded.store (true);
    const juce::ScopedLock sl (pathLock);
    path = file.getFullPathName();
    return true;
}

void AudioFileSource::unload()
{
    transportSource.stop();
    transportSource.setSource (nullptr);
    resampler.flushBuffers();
    // Freed only once the transport source has let go of it. The read-ahead thread runs on for the
    // next load.
    readerSource.reset();
    loaded.store (false);

    const juce::ScopedLock sl (pathLock);
    path.clear();
}

juce::String AudioFileSource::getPath() const
{
    const juce::ScopedLock sl (pathLock);
    return path;
}

double AudioFileSource::getLength() const
{
    const auto rate = readerSource != nullptr && readerSource->getAudioFormatReader() != nullptr
                          ? readerSource->getAudioFormatReader()->sampleRate
                          : 0.0;
    return rate > 0.0 ? (double) transportSource.getTotalLength() / rate : 0.0;
}

double AudioFileSource::getPosition() const
{
    const auto rate = readerSource != nullptr && readerSource->getAudioFormatReader() != nullptr
                          ? readerSource->getAudioFormatReader()->sampleRate
                          : 0.0;
    return rate > 0.0 ? (double) transportSource.getNextReadPosition() / rate : 0.0;
}

void AudioFileSource::moveTo (double seconds)
{
    transportSource.setPosition (juce::jmax (0.0, seconds));
    resampler.flushBuffers();
}

// Unlike moveTo it does not clamp, so the time must not be negative. The start is needed because
// the transport source stops itself at the end of the file.
void AudioFileSource::restartFrom (double seconds)
{
    transportSource.setPosition (seconds);
    resampler.flushBuffers();
    transportSource.start();
}

void AudioFileSource::prepare (int blockSize, double sampleRate)
{
    transportSource.prepareToPlay (blockSize, sampleRate);
    resampler.prepareToPlay (blockSize, sampleRate);
}

void AudioFileSource::release()
{
    resampler.releaseResources();
    transportSource.releaseResources();
}
} // namespace hxv
