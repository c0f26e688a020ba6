#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace UI
{
/** What decoding one audio file found; ok only when the whole file decoded into finite samples. */
struct AudioFileProbe
{
    juce::File file;
    bool ok = false;
    double sampleRate = 0.0;
    juce::int64 lengthSamples = 0;
    int numChannels = 0;

    double durationSeconds() const noexcept { return ok ? (double) lengthSamples / sampleRate : 0.0; }
};

/** ".wav", ".wave", ".aif", ".aiff", ".flac", ".mp3" or ".ogg" in any case, naming an existing file. */
bool isSupportedAudioFile (const juce::File& file);

/** The name of a track made for an imported file: the base name's first 24 characters. */
juce::String importTrackNameFor (const juce::File& file);

/** "Imported " n " audio file" ("s" for more than one) " onto Audio Track". */
juce::String formatImportedFilesStatus (int count);

/** The longest file the audio-track engine keeps decoded; longer claims are refused. */
constexpr double longestImportSeconds = 1800.0;

/** Decodes the file block by block through the formats and checks what its header claims: a
    sample rate above 0, at least one sample and one channel, no more frames than an uncompressed
    file's bytes can hold, at most `longestImportSeconds`, every block readable and finite.
    Any thread; the format manager must not be changed meanwhile. Stops early (not ok) when
    `shouldStop` says so. */
AudioFileProbe probeAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                               const std::function<bool()>& shouldStop = {});

/**
    Decodes the files of each import on a worker thread, one import after the other, and hands
    the findings back on the message thread. Deleting the queue stops and waits for the worker;
    a finding that arrives after that is dropped.
*/
class AudioImportQueue
{
public:
    using Completion = std::function<void (const std::vector<AudioFileProbe>&)>;

    /** The formats belong to the caller and must outlive the queue. */
    explicit AudioImportQueue (juce::AudioFormatManager& formats);
    ~AudioImportQueue();

    /** Message thread: decodes the files in order; `done` runs on the message thread. */
    void submit (const juce::Array<juce::File>& files, Completion done);

    /** Message thread: true from a submit until its completion has run. */
    bool isBusy() const noexcept { return pending > 0; }

private:
    class DecodeJob;

    void finish (const Completion& done, const std::vector<AudioFileProbe>& probes);

    juce::AudioFormatManager& formats;
    juce::ThreadPool pool { 1 };
    int pending = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioImportQueue)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioImportQueue)
};
} // namespace UI
