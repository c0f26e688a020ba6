/*
 * Checks audio files by decoding them completely and runs those checks on a worker thread for the
 * import. Each submit queues one DecodeJob, which probes its files in order and posts the results
 * to the message thread, where finish passes them to the completion. The pool has one thread, so
 * imports run one after another. The pending count is touched only on the message thread and
 * therefore needs no lock.
 */
#include "ui/arrangement/AudioImportQueue.h"

#include "dsp/AudioFileChecks.h"
#include "util/PoolStop.h"
#include "util/RegularFile.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace UI
{
namespace
{
constexpr int maxTrackNameLength = 24;
constexpr int decodeBlockFrames = 32768;

const char* const supportedExtensions[] = { ".wav", ".wave", ".aif", ".aiff", ".flac", ".mp3", ".ogg" };

// Looks only at the first numSamples of each channel, because a short last block leaves older
// samples behind them.
bool holdsOnlyFiniteSamples (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    return true;
}

} // namespace

bool isSupportedAudioFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto extension = file.getFileExtension().toLowerCase();

    for (const auto* supported : supportedExtensions)
        if (extension == supported)
            return true;

    return false;
}

juce::String importTrackNameFor (const juce::File& file)
{
    return file.getFileNameWithoutExtension().substring (0, maxTrackNameLength);
}

juce::String formatImportedFilesStatus (int count)
{
    return "Imported " + juce::String (count) + " audio file" + (count > 1 ? "s" : "") + " onto Audio Track";
}

// Each early return hands back a probe with only the file set; ok and the measurements are filled
// in once the last block has passed.
AudioFileProbe probeAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                               const std::function<bool()>& shouldStop)
{
    AudioFileProbe probe;
    probe.file = file;

    if (util::notARegularFile (file).isNotEmpty())
        return probe;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return probe;

    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Written as a negated comparison so that a NaN rate is refused too. The duration check below
    // divides by this rate.
    if (! (rate > 0.0) || ! std::isfinite (rate) || length < 1 || reader->numChannels < 1)
        return probe;

    if (! dsp::declaredLengthFitsFile (*reader, file.getSize()) || (double) length / rate > longestImportSeconds)
        return probe;

    // A file with more than two channels is decoded into two, while numChannels still reports the
    // file's own count.
    const bool stereo = reader->numChannels > 1;
    juce::AudioBuffer<float> block (stereo ? 2 : 1, decodeBlockFrames);

    // 100000 frames take three full blocks and a last one of 1696. The stop request is checked
    // before each block, so stopping waits for one block at most, not for the whole file.
    for (juce::int64 start = 0; start < length; start += decodeBlockFrames)
    {
        if (shouldStop && shouldStop())
            return probe;

        const int frames = (int) juce::jmin ((juce::int64) decodeBlockFrames, length - start);

        if (! reader->read (&block, 0, frames, start, true, stereo) || ! holdsOnlyFiniteSamples (block, frames))
            return probe;
    }

    probe.ok = true;
    probe.sampleRate = rate;
    probe.lengthSamples = length;
    probe.numChannels = (int) reader->numChannels;
    return probe;
}

//==============================================================================
class AudioImportQueue::DecodeJob : public juce::ThreadPoolJob
{
public:
    // The job has its own copy of the file list and only a weak reference to the queue, but it
    // uses the caller's format manager directly.
    DecodeJob (juce::AudioFormatManager& formatsToUse, const juce::Array<juce::File>& filesToDecode,
               juce::WeakReference<AudioImportQueue> queueToTell, Completion whenDone)
        : juce::ThreadPoolJob ("Audio import"),
          formats (formatsToUse),
          files (filesToDecode),
          queue (std::move (queueToTell)),
          done (std::move (whenDone))
    {
    }

    JobStatus runJob() override
    {
        std::vector<AudioFileProbe> probes;

        // After a stop request the remaining files still get a probe each, marked not ok, so the
        // results keep one entry per file.
        for (const auto& file : files)
            probes.push_back (probeAudioFile (formats, file, [this] { return shouldExit(); }));

        // The queue may be deleted before this message is delivered, so it is looked up on the
        // message thread, and the completion is dropped if it is gone. Moving done out is fine
        // because the job runs once.
        juce::MessageManager::callAsync ([target = queue, completion = std::move (done), found = std::move (probes)]
                                         {
                                             if (auto* q = target.get())
                                                 q->finish (completion, found);
                                         });
        return jobHasFinished;
    }

private:
    juce::AudioFormatManager& formats;
    const juce::Array<juce::File> files;
    juce::WeakReference<AudioImportQueue> queue;
    Completion done;
};

//==============================================================================
AudioImportQueue::AudioImportQueue (juce::AudioFormatManager& formatsToUse) : formats (formatsToUse) {}

AudioImportQueue::~AudioImportQueue()
{
    // The worker is stopped first, as a running job still uses the formats. Clearing the reference
    // then makes results already posted find no queue.
    util::stopPoolWithoutKill (pool);
    masterReference.clear();
}

void AudioImportQueue::submit (const juce::Array<juce::File>& files, Completion done)
{
    // Counted before the job is added, so isBusy is true as soon as submit returns. The final true
    // lets the pool delete the finished job.
    ++pending;
    pool.addJob (new DecodeJob (formats, files, juce::WeakReference<AudioImportQueue> (this), std::move (done)),
                 true);
}

void AudioImportQueue::finish (const Completion& done, const std::vector<AudioFileProbe>& probes)
{
    // Lowered before the completion runs, so a completion that submits another import raises the
    // count from the right value.
    --pending;

    if (done)
        done (probes);
}
} // namespace UI
