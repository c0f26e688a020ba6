/*
 * Turns clip audio into small minimum and maximum summaries without holding up painting. lookup()
 * answers from memory where it can; on a miss it queues a SummaryJob, which reads either a buffer
 * the engine has already decoded or the file itself. The job puts its result in a locked inbox,
 * and handleAsyncUpdate() then stores it on the message thread as ready or failed and tells the
 * listeners. Results cross threads only through that inbox, so the maps and sets need no lock.
 */
#include "ui/arrangement/ClipWaveformCache.h"

#include "dsp/AudioFileChecks.h"
#include "engine/AudioEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "util/PoolStop.h"
#include "util/RegularFile.h"

#include <cmath>

namespace UI
{
namespace
{
// Files are read in blocks of this size, so memory use does not grow with their length.
constexpr int readBlockSamples = 32768;

int bucketCount (double durationSeconds, double perSecond, int maximum)
{
    // At 120 a second with a maximum of 8192, 1 second gives 256 rather than 120, 10 seconds give
    // 1200, and 100 seconds give 8192 rather than 12000.
    return juce::jlimit (256, maximum, juce::roundToInt (durationSeconds * perSecond));
}

void widen (std::pair<float, float>& pair, float sample) noexcept
{
    pair.first = juce::jmin (pair.first, sample);
    pair.second = juce::jmax (pair.second, sample);
}

} // namespace

//==============================================================================
class ClipWaveformCache::SummaryJob : public juce::ThreadPoolJob
{
public:
    SummaryJob (ClipWaveformCache& owner, juce::String key, std::shared_ptr<juce::AudioBuffer<float>> buffer,
                int numSamples, double sampleRate, int numChannels)
        : juce::ThreadPoolJob ("Waveform summary"),
          cache (owner),
          cacheKey (std::move (key)),
          decoded (std::move (buffer)),
          decodedSamples (numSamples),
          decodedRate (sampleRate),
          decodedChannels (numChannels)
    {
    }

    SummaryJob (ClipWaveformCache& owner, juce::String key, juce::String path, juce::AudioFormatManager& formats)
        : juce::ThreadPoolJob ("Waveform summary"),
          cache (owner),
          cacheKey (std::move (key)),
          filePath (std::move (path)),
          formatManager (&formats)
    {
    }

    JobStatus runJob() override
    {
        Result result;
        result.key = cacheKey;

        if (decoded != nullptr)
            result.peaks = summariseBuffer (*decoded, decodedSamples, decodedRate, decodedChannels);
        else
            result.peaks = summariseFile();

        // The buffer may belong to the engine's decoded asset; let it go before reporting.
        decoded.reset();

        // Checked again after the work because a stopped read also returns empty peaks, which
        // would otherwise be recorded as a failed source.
        if (!shouldExit())
            cache.deliver (std::move (result));

        return jobHasFinished;
    }

private:
    // Empty peaks stand for every failure here, and handleAsyncUpdate() turns them into the failed
    // status.
    WaveformPeaks summariseFile()
    {
        const juce::File file (filePath);
        if (util::notARegularFile (file).isNotEmpty())
            return {};
        // The formats are registered once when the engine is built; creating a reader only reads them.
        std::unique_ptr<juce::AudioFormatReader> reader (formatManager->createReaderFor (file));

        // Written as a negated comparison so that a NaN sample rate is refused as well as zero and
        // negative ones.
        if (reader == nullptr || reader->lengthInSamples <= 0 || !(reader->sampleRate > 0.0)
            || ! dsp::declaredLengthFitsFile (*reader, file.getSize()))
            return {};

        return summariseReader (*reader, [this] { return shouldExit(); });
    }

    ClipWaveformCache& cache;
    juce::String cacheKey;
    // Null in a job made from a path, which is how runJob() chooses its source. Shared ownership
    // keeps the samples alive while the job waits and runs.
    std::shared_ptr<juce::AudioBuffer<float>> decoded;
    int decodedSamples = 0;
    double decodedRate = 0.0;
    int decodedChannels = 0;
    juce::String filePath;
    juce::AudioFormatManager* formatManager = nullptr;
};

//==============================================================================
ClipWaveformCache::ClipWaveformCache() = default;

ClipWaveformCache::~ClipWaveformCache()
{
    // Jobs report into this object, so none may outlive it.
    util::stopPoolWithoutKill (pool);
}

// The path comes before the id, so clips that use the same file share one summary. A file of 2048
// bytes written at 5000 ms gets the key "path|2048|5000"; rewriting it changes the key and leads
// to a new summary. A missing file has the bare path as its key, so it is looked up afresh once it
// appears.
juce::String ClipWaveformCache::makeKey (const juce::String& clipId, const juce::String& path)
{
    if (path.isNotEmpty())
    {
        // The case of the path is kept: on a case-sensitive file system "Kick.wav" and "kick.wav"
        // are two files.
        auto key = path;

        if (juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);

            if (file.existsAsFile())
                key << "|" << juce::String (file.getSize()) << "|"
                    << juce::String (file.getLastModificationTime().toMilliseconds());
        }

        return key;
    }

    if (clipId.isNotEmpty())
        return "clip:" + clipId;

    return {};
}

ClipWaveformCache::Lookup ClipWaveformCache::lookup (int audioTrackId, const juce::String& clipId,
                                                     const juce::String& path, hxv::AudioEngine& engine)
{
    const auto key = makeKey (clipId, path);

    if (key.isEmpty())
        return {};

    // Handing out a pointer works because map nodes stay put when others are added, and no entry
    // is ever erased.
    if (const auto found = entries.find (key); found != entries.end())
        return { &found->second, Status::ready };

    if (pending.count (key) > 0)
        return { nullptr, Status::pending };

    if (failed.count (key) > 0)
        return { nullptr, Status::failed };

    // Samples the engine has already decoded are preferred, which saves opening and decoding the
    // file again.
    if (audioTrackId > 0 && clipId.isNotEmpty())
    {
        hxv::AudioTrackEngine::DecodedAudioAsset asset;

        if (engine.getAudioTrackEngine().getClipAsset (audioTrackId, clipId, asset) && asset.buffer != nullptr
            && asset.lengthSamples > 0 && asset.sampleRate > 0.0)
        {
            // Until handleAsyncUpdate() erases the key, further lookups stop at the pending check,
            // so repeated paints queue one job per key.
            pending.insert (key);
            // The final argument makes the pool delete the job when it finishes.
            pool.addJob (new SummaryJob (*this, key, asset.buffer, asset.lengthSamples, asset.sampleRate,
                                         asset.numChannels),
                         true);
            return { nullptr, Status::pending };
        }
    }

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        pending.insert (key);
        pool.addJob (new SummaryJob (*this, key, path, engine.getFormatManager()), true);
        return { nullptr, Status::pending };
    }

    // Nothing to read yet: a later call tries again.
    return {};
}

void ClipWaveformCache::deliver (Result result)
{
    {
        const std::lock_guard<std::mutex> lock (inboxLock);
        inbox.push_back (std::move (result));
    }

    // Triggered after the push, so the callback cannot run first and leave this result waiting.
    // Several triggers may merge into one callback, which is why the inbox holds a list.
    triggerAsyncUpdate();
}

void ClipWaveformCache::handleAsyncUpdate()
{
    std::vector<Result> arrived;

    {
        const std::lock_guard<std::mutex> lock (inboxLock);
        // Swapping keeps the lock short: workers can deliver again while the results are stored
        // and the listeners run.
        arrived.swap (inbox);
    }

    if (arrived.empty())
        return;

    for (auto& result : arrived)
    {
        pending.erase (result.key);

        // A successful summary has at least 256 buckets, so an empty first channel can only mean
        // failure.
        if (result.peaks.channel1.empty())
            failed.insert (result.key);
        else
            entries[result.key] = std::move (result.peaks);
    }

    // Called once for the batch, after everything is stored, so a listener that calls lookup() at
    // once finds all the new results.
    listeners.call ([] (Listener& l) { l.waveformsChanged(); });
}

//==============================================================================
WaveformPeaks ClipWaveformCache::summariseBuffer (const juce::AudioBuffer<float>& buffer, int numSamples,
                                                  double sampleRate, int numChannels)
{
    WaveformPeaks peaks;
    // The stated length may exceed what the buffer holds, so the smaller count limits every read
    // below.
    const int n = juce::jmin (numSamples, buffer.getNumSamples());

    if (n <= 0 || !(sampleRate > 0.0) || buffer.getNumChannels() < 1)
        return peaks;

    peaks.durationSeconds = n / sampleRate;
    peaks.sampleRate = sampleRate;
    // Both the stated and the actual channel count must allow a second channel before it is read.
    // Channels past the second are ignored.
    peaks.stereo = numChannels >= 2 && buffer.getNumChannels() >= 2;

    const int buckets = bucketCount (peaks.durationSeconds, 120.0, 8192);
    peaks.channel1.assign ((size_t) buckets, { 0.0f, 0.0f });

    if (peaks.stereo)
        peaks.channel2.assign ((size_t) buckets, { 0.0f, 0.0f });

    const double samplesPerBucket = (double) n / buckets;

    for (int i = 0; i < buckets; ++i)
    {
        const int s0 = juce::jlimit (0, n - 1, (int) std::floor (samplesPerBucket * i));
        // Ranges are rounded outwards so no sample is skipped, and neighbours may share one. With
        // 1000 samples in 256 buckets, each spans 3.9: bucket 0 takes samples 0 to 3 and bucket 1
        // takes 3 to 7. The lower limit of s0 + 1 keeps a range from being empty when there are
        // fewer samples than buckets.
        const int s1 = juce::jmax (s0 + 1, juce::jmin (n, (int) std::ceil (samplesPerBucket * (i + 1))));
        const auto range = buffer.findMinMax (0, s0, s1 - s0);
        widen (peaks.channel1[(size_t) i], range.getStart());
        widen (peaks.channel1[(size_t) i], range.getEnd());

        if (peaks.stereo)
        {
            const auto right = buffer.findMinMax (1, s0, s1 - s0);
            widen (peaks.channel2[(size_t) i], right.getStart());
            widen (peaks.channel2[(size_t) i], right.getEnd());
        }
    }

    return peaks;
}

WaveformPeaks ClipWaveformCache::summariseReader (juce::AudioFormatReader& reader,
                                                  const std::function<bool()>& shouldStop)
{
    WaveformPeaks peaks;
    const auto n = reader.lengthInSamples;

    if (n <= 0 || !(reader.sampleRate > 0.0) || reader.numChannels < 1)
        return peaks;

    peaks.durationSeconds = (double) n / reader.sampleRate;
    peaks.sampleRate = reader.sampleRate;
    peaks.stereo = reader.numChannels > 1;

    const int buckets = bucketCount (peaks.durationSeconds, 80.0, 4096);
    peaks.channel1.assign ((size_t) buckets, { 0.0f, 0.0f });
    peaks.channel2.assign ((size_t) buckets, { 0.0f, 0.0f });

    const int channels = peaks.stereo ? 2 : 1;
    juce::AudioBuffer<float> block (channels, readBlockSamples);

    for (juce::int64 position = 0; position < n; position += readBlockSamples)
    {
        // Asked once per block, so a stop takes effect after at most one more read.
        if (shouldStop != nullptr && shouldStop())
            return {};

        const int count = (int) juce::jmin ((juce::int64) readBlockSamples, n - position);

        // One failed read discards the whole summary, so a partly read source is never shown as
        // complete.
        if (!reader.read (&block, 0, count, position, true, peaks.stereo))
            return {};

        for (int i = 0; i < count; ++i)
        {
            // Worked out in 64 bits, as position times buckets soon outgrows an int. With 100000
            // samples and 256 buckets, sample 50000 falls in bucket 128 and the last one in 255.
            const auto bucket = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) buckets - 1,
                                                       (position + i) * buckets / n);
            widen (peaks.channel1[bucket], block.getSample (0, i));

            if (peaks.stereo)
                widen (peaks.channel2[bucket], block.getSample (1, i));
        }
    }

    if (!peaks.stereo)
        peaks.channel2.clear();

    return peaks;
}

//==============================================================================
const WaveformPeaks* getClipWaveform (ClipWaveformCache* cache, int audioTrackId, const juce::String& clipId,
                                      const juce::String& path, hxv::AudioEngine& engine)
{
    if (cache == nullptr)
        return nullptr;

    // The status is dropped here, so a caller cannot tell pending from failed; a miss still starts
    // the work.
    return cache->lookup (audioTrackId, clipId, path, engine).peaks;
}
} // namespace UI
