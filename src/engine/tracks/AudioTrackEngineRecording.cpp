/*
 * Records the armed tracks to disk and turns the results into clips. startRecording opens a file
 * and builds a session per track, then publishes the whole list at once; writeToSession feeds each
 * block to a session's FIFO, which the recorder thread empties to disk. stopRecording takes the
 * list back, finishes the files and describes each take. sessionLock guards the list pointer and
 * writerLock the writers, so a block being written and a stop do not meet. Audio that the FIFO
 * refuses is counted and made up with silence, which keeps takes in time.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include "engine/tracks/AudioTrackNode.h"
#include "engine/tracks/AudioTrackRecordingSession.h"

// Take recording: one 24-bit WAV file per armed track, written through a threaded writer.
namespace hxv
{
namespace
{
juce::File defaultTakeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Orvane").getChildFile ("Recordings");
}

juce::File freeTakeFile (const juce::File& folder, const juce::String& stem)
{
    auto file = folder.getChildFile (stem + ".wav");
    // A taken name gets _1, _2 and so on. The name must be new, since the output stream would
    // append to an existing file.
    for (int counter = 1; file.exists(); ++counter)
        file = folder.getChildFile (stem + "_" + juce::String (counter) + ".wav");
    return file;
}

/** Opens the take file and its writer; null (and no file left behind) when either fails. */
std::unique_ptr<juce::AudioFormatWriter> openWavWriter (const juce::File& file, double rate, int channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (stream->failedToOpen())
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
    {
        // The stream is closed before the delete, because some platforms do not delete an open
        // file.
        stream.reset();
        file.deleteFile();
        return {};
    }
    stream.release(); // the writer owns it now
    return writer;
}

// Reduces the input to one peak per samplesPerPeak frames, taking the louder channel; right is
// null for mono. The running peak and its counter carry over between calls, so block size does not
// matter.
void addToPeaks (AudioTrackEngine::ActiveRecordingSession& s, const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = right != nullptr ? juce::jmax (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        s.runningPeak = juce::jmax (s.runningPeak, v);
        if (++s.peakCounter < s.samplesPerPeak)
            continue;

        const int count = s.peakCount.load (std::memory_order_relaxed);
        // Once the array is full, further peaks are dropped while the recording itself goes on.
        if (count < AudioTrackEngine::ActiveRecordingSession::maxPeaks)
        {
            s.peaks[(size_t) count].store (s.runningPeak, std::memory_order_relaxed);
            // The count is released after the peak is stored, so a reader that acquires the count
            // finds each peak below it written.
            s.peakCount.store (count + 1, std::memory_order_release);
        }
        s.runningPeak = 0.0f;
        s.peakCounter = 0;
    }
}
} // namespace

// Makes a track name fit for a file name: "Lead Vox #1" becomes "Lead_Vox_1". At most 32
// characters are kept, and a name with nothing usable becomes AudioTrack.
juce::String AudioTrackEngine::sanitizeTakeName (const juce::String& trackName)
{
    juce::String clean;
    for (auto c : trackName)
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_')
            clean += juce::String::charToString (c);
        else if (c == ' ')
            clean += "_";
    }
    clean = clean.substring (0, 32);
    return clean.isEmpty() ? juce::String ("AudioTrack") : clean;
}

// Returns true if at least one track records. Tracks whose file could not be opened are left out
// and named in lastRecordingError, so that text can be set after a success too.
bool AudioTrackEngine::startRecording (const juce::File& folderArgument, double startBeat, double bpm,
                                       double sampleRate, int latencySamples)
{
    const auto refuse = [this] (const juce::String& why)
    {
        lastRecordingError = why;
        return false;
    };

    if (recordingActive.load())
        return refuse ("A recording is already running.");
    // Without a usable rate from the caller, the rate the engine was prepared with is used.
    const double rate = sampleRate > 0.0 ? sampleRate : preparedRate.load();
    if (! (rate > 0.0))
        return refuse ("No sample rate to record at.");

    std::vector<std::shared_ptr<TrackNode>> armed;
    for (const auto& track : *getTrackListSnapshot())
        if (track->armed.load())
            armed.push_back (track);
    if (armed.empty())
        return refuse ("No audio track is armed.");

    const auto folder = folderArgument == juce::File() ? defaultTakeFolder() : folderArgument;
    if (! folder.createDirectory())
        return refuse ("Could not create the recordings folder " + folder.getFullPathName());

    if (recorderThread == nullptr)
        recorderThread = std::make_unique<juce::TimeSliceThread> ("OrvaneAudioTrackRecorder");
    if (! recorderThread->isThreadRunning())
        recorderThread->startThread();

    bpm = bpm <= 0.0 || ! std::isfinite (bpm) ? 120.0 : juce::jlimit (20.0, 320.0, bpm);
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
    const int take = takeCounter++;

    auto list = std::make_shared<SessionList>();
    juce::StringArray leftOut;
    for (const auto& track : armed)
    {
        const auto name = track->getName();
        const int channels = track->stereoInput.load() ? 2 : 1;
        // The track id in the name keeps apart armed tracks that share a name, as take number and
        // time stamp are the same for the whole pass.
        const auto file = freeTakeFile (folder, sanitizeTakeName (name) + "_take" + juce::String (take) + "_" + stamp
                                                    + "_t" + juce::String (track->id));
        auto writer = openWavWriter (file, rate, channels);
        if (writer == nullptr)
        {
            leftOut.add (name);
            continue;
        }

        auto session = std::make_shared<ActiveRecordingSession>();
        session->trackId = track->id;
        session->trackName = name;
        session->file = file;
        session->startBeat = juce::jmax (0.0, startBeat);
        session->bpm = bpm;
        session->sampleRate = rate;
        session->numChannels = channels;
        session->latencySamples = juce::jmax (0, latencySamples);
        // One peak per 20 ms: 960 frames at 48000 Hz. The floor of 256 takes over below 12800 Hz.
        session->samplesPerPeak = juce::jmax (256, (int) std::lround (rate * 0.02));
        // Zeroed ahead of time, so that filling a gap needs no allocation while recording. Longer
        // gaps are written in pieces of up to 4096 frames.
        session->silence.setSize (channels, 4096);
        session->silence.clear();
        // The threaded writer takes over the file writer and is served by recorderThread, which
        // must therefore outlive it.
        session->writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
            writer.release(), *recorderThread, ActiveRecordingSession::fifoFrames);
        list->push_back (std::move (session));
    }

    if (list->empty())
        return refuse ("Could not open a take file in " + folder.getFullPathName());

    lastRecordingError = leftOut.isEmpty() ? juce::String()
                                           : "Could not open a take file for " + leftOut.joinIntoString (", ");
    {
        // Published only when complete, with the flag set under the same lock, so no half-built
        // list is seen.
        const EngineSpinLock::ScopedLock sl (sessionLock);
        sessions = std::move (list);
        recordingActive.store (true);
    }
    return true;
}

std::vector<RecordedTake> AudioTrackEngine::stopRecording (bool addAsClips)
{
    SessionListPtr taken;
    {
        const EngineSpinLock::ScopedLock sl (sessionLock);
        recordingActive.store (false);
        // After the swap the engine has no sessions, and this function works on the list it took
        // out.
        std::swap (taken, sessions);
    }
    if (taken == nullptr || taken->empty())
        return {};

    // Moved out under the writer lock, so no block is being written while a writer goes; then
    // destroyed here, which drains each FIFO to its file and finishes the WAV header.
    std::vector<std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter>> writers;
    {
        const EngineSpinLock::ScopedLock sl (writerLock);
        for (const auto& session : *taken)
            writers.push_back (std::move (session->writer));
    }

    // Frames refused at the end of the take still count: they become silence, so the take keeps
    // its wall-clock length. Here the FIFO may be waited on, for a bounded time.
    for (size_t i = 0; i < writers.size(); ++i)
    {
        // With its writer moved out, writeToSession leaves the session alone, so droppedFrames can
        // be worked on here without the lock.
        auto& s = *(*taken)[i];
        // Each writer gets up to 5 s; what the FIFO has not accepted by then is given up.
        const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
        while (s.droppedFrames > 0 && writers[i] != nullptr && juce::Time::getMillisecondCounter() < giveUp)
        {
            const int chunk = (int) juce::jmin<juce::int64> (s.droppedFrames, s.silence.getNumSamples());
            if (! writers[i]->write (s.silence.getArrayOfReadPointers(), chunk))
            {
                juce::Thread::sleep (1);
                continue;
            }
            s.droppedFrames -= chunk;
            s.samplesWritten.fetch_add (chunk);
        }
    }
    // Has to come before the loop below: addClip decodes the file, which needs its samples and
    // finished header on disk.
    writers.clear();

    std::vector<RecordedTake> takes;
    for (const auto& s : *taken)
    {
        const auto written = s->samplesWritten.load();
        // A take without samples leaves no clip, and its file is deleted.
        if (written <= 0 || ! s->file.existsAsFile())
        {
            s->file.deleteFile();
            continue;
        }

        // The latency stays in the file and is skipped by the clip's offset. With 96000 frames at
        // 48000 Hz and a latency of 480, the clip starts 0.01 s in and lasts 1.99 s. A latency as
        // long as the take is ignored, as nothing would be left.
        const juce::int64 latency = s->latencySamples >= 1 && s->latencySamples < written ? s->latencySamples : 0;
        RecordedTake take;
        take.trackId = s->trackId;
        auto& clip = take.clip;
        clip.clipId = makeClipId();
        clip.name = s->file.getFileNameWithoutExtension();
        clip.path = s->file.getFullPathName();
        clip.startBeats = s->startBeat;
        clip.recordedBpm = s->bpm;
        clip.sourceOffsetSeconds = (double) latency / s->sampleRate;
        clip.durationSeconds = (double) (written - latency) / s->sampleRate;
        clip.colour = ActiveRecordingSession::takeColour;
        if (addAsClips)
            addClip (s->trackId, clip);
        takes.push_back (std::move (take));
    }

    // The audio thread may still hold the list for the block it is in.
    retireAudio (std::move (taken));
    return takes;
}

std::vector<LiveRecordingInfo> AudioTrackEngine::getLiveRecordings() const
{
    std::vector<LiveRecordingInfo> result;
    // Only the pointer is copied under the lock. The copy keeps the sessions alive while they are
    // read, even if the recording stops meanwhile.
    const auto list = copyUnder (sessionLock, sessions);
    if (list == nullptr)
        return result;

    for (const auto& s : *list)
    {
        LiveRecordingInfo info;
        info.trackId = s->trackId;
        info.startBeat = s->startBeat;
        info.bpm = s->bpm;
        info.secondsRecorded = s->sampleRate > 0.0 ? (double) s->samplesWritten.load() / s->sampleRate : 0.0;
        // The acquire pairs with the release in addToPeaks, so the peaks below count can be read
        // relaxed.
        const int count = juce::jlimit (0, ActiveRecordingSession::maxPeaks, s->peakCount.load (std::memory_order_acquire));
        for (int i = 0; i < count; ++i)
            info.peaks.push_back (s->peaks[(size_t) i].load (std::memory_order_relaxed));
        result.push_back (std::move (info));
    }
    return result;
}

juce::String AudioTrackEngine::getLastRecordingError() const
{
    return lastRecordingError;
}

// The list must not be null, and the returned pointer is good only while the caller holds that
// list.
AudioTrackEngine::ActiveRecordingSession* AudioTrackEngine::sessionFor (int trackId, const SessionList* list) noexcept
{
    for (const auto& session : *list)
        if (session->trackId == trackId)
            return session.get();
    return nullptr;
}

// Writes n frames that already stand in inputScratch, which needs two channels even for a mono
// take.
void AudioTrackEngine::writeToSession (ActiveRecordingSession& s, int n) noexcept
{
    // Does not wait: while stopRecording is taking the writers out, the block is skipped.
    if (! writerLock.tryEnter())
        return;

    if (s.writer != nullptr)
    {
        const float* block[2] = { inputScratch.getReadPointer (0), inputScratch.getReadPointer (1) };
        const float* right = s.numChannels > 1 ? block[1] : nullptr;

        // A gap is filled before new audio, so later sound stays at its place in time. After a
        // refused block of 512 frames, the next call writes 512 of silence first. The silence
        // counts as written and adds peaks, which keeps the waveform in step.
        while (s.droppedFrames > 0)
        {
            const int chunk = (int) juce::jmin<juce::int64> (s.droppedFrames, s.silence.getNumSamples());
            if (! s.writer->write (s.silence.getArrayOfReadPointers(), chunk))
                break;
            s.droppedFrames -= chunk;
            s.samplesWritten.fetch_add (chunk);
            addToPeaks (s, s.silence.getReadPointer (0), nullptr, chunk);
        }

        // If part of the gap is still open, this block is not tried either; it joins the gap,
        // since writing it now would put it too early.
        if (s.droppedFrames == 0 && s.writer->write (block, n))
        {
            s.samplesWritten.fetch_add (n);
            addToPeaks (s, block[0], right, n);
        }
        else
        {
            s.droppedFrames += n;
        }
    }

    writerLock.exit();
}
} // namespace hxv
