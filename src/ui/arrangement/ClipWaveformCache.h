#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace hxv
{
class AudioEngine;
}

namespace UI
{
/** A summary of a whole audio source: (minimum, maximum) pairs over equal buckets per channel. */
struct WaveformPeaks
{
    std::vector<std::pair<float, float>> channel1;
    std::vector<std::pair<float, float>> channel2; // filled only when stereo
    double durationSeconds = 0.0;
    double sampleRate = 44100.0;
    bool stereo = false;
};

/**
    The arrangement's summaries of clip waveforms, shared by all its lanes and never pruned.

    A miss starts the summary on a worker thread and answers null; when the summary is ready the
    cache keeps it and tells its listeners, so the lanes repaint. A source that cannot be decoded is
    remembered under its key (which holds the file's size and write time), so it is not decoded
    again on every paint and the lane can say so. Everything but the worker runs on the message
    thread.
*/
class ClipWaveformCache : private juce::AsyncUpdater
{
public:
    enum class Status
    {
        unavailable, // no key, or no source to read at the moment
        pending,
        ready,
        failed
    };

    struct Lookup
    {
        const WaveformPeaks* peaks = nullptr;
        Status status = Status::unavailable;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void waveformsChanged() {}
    };

    ClipWaveformCache();
    ~ClipWaveformCache() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The summary for a clip with its status; starts the work on a miss. The pointer stays valid
        while the cache lives. */
    Lookup lookup (int audioTrackId, const juce::String& clipId, const juce::String& path,
                   hxv::AudioEngine& engine);

    /** The cache key of a clip; empty when it has neither path nor id. */
    static juce::String makeKey (const juce::String& clipId, const juce::String& path);

    /** Summaries of a decoded buffer (120 buckets a second, 256..8192) and of a reader's whole
        source (80 a second, 256..4096). Null-free: an empty result means nothing could be read.
        The reader version stops early, with an empty result, when shouldStop returns true. */
    static WaveformPeaks summariseBuffer (const juce::AudioBuffer<float>& buffer, int numSamples,
                                          double sampleRate, int numChannels);
    static WaveformPeaks summariseReader (juce::AudioFormatReader& reader,
                                          const std::function<bool()>& shouldStop = {});

    /** Counts for tests and status texts. */
    int getNumEntries() const noexcept { return (int) entries.size(); }
    int getNumPending() const noexcept { return (int) pending.size(); }

private:
    class SummaryJob;

    struct Result
    {
        juce::String key;
        WaveformPeaks peaks;
    };

    void handleAsyncUpdate() override;
    void deliver (Result result); // worker thread

    std::map<juce::String, WaveformPeaks> entries;
    std::set<juce::String> pending, failed;
    juce::ListenerList<Listener> listeners;

    std::mutex inboxLock;
    std::vector<Result> inbox;
    juce::ThreadPool pool { 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipWaveformCache)
};

/** The cached summary of a clip, or null (also while it is being made). */
const WaveformPeaks* getClipWaveform (ClipWaveformCache* cache, int audioTrackId, const juce::String& clipId,
                                      const juce::String& path, hxv::AudioEngine& engine);
} // namespace UI
