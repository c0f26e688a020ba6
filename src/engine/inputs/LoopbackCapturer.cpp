/*
 * Records what the PulseAudio server plays, by reading sink monitors on a capture thread and
 * handing stereo float blocks to a callback on that thread. A start call ends the previous capture
 * first, then launches captureThreadMain, which runs runCapture. System and application captures
 * mix their streams there, while the mode that leaves a process tree out goes on to
 * captureOtherApplications. Errors met on the thread are reported as status and detail texts under
 * statusLock, since the start call does not wait for them. Setting stopRequested ends a running
 * capture from outside.
 */
#include "engine/inputs/LoopbackCapturer.h"

#include "engine/inputs/LoopbackRecordStream.h"
#include "engine/inputs/PulseLink.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <set>
#include <unistd.h>

namespace Audio
{
namespace
{
constexpr int connectTimeoutMs = 2500;
constexpr int queryTimeoutMs = 1500;
constexpr int idleWaitMs = 8;
constexpr int maxBlockFrames = 4096;
constexpr int pendingFrames = LoopbackRecordStream::pendingFrames;
// How often the capture of every other application looks for playback streams that began since.
constexpr juce::uint32 followIntervalMs = 250;

using Failure = LoopbackCapturer::LoopbackFailure;

const Failure serverMissing { "Loopback unavailable", "Failed to connect to the PulseAudio server." };
const Failure noOutput { "No output device", "No active playback device found." };
const Failure noFormat { "Loopback failed", "Could not query PulseAudio sink format." };
const Failure connectRefused { "Loopback failed", "PulseAudio monitor stream connect failed." };
const Failure startRefused { "Loopback failed", "PulseAudio monitor stream start failed." };
const Failure unsupportedFormat { "Unsupported format", "Audio device uses unsupported mix format." };
const Failure disconnected { "Device disconnected", "PulseAudio stream ended or server disconnected." };
const Failure appFailed { "App loopback failed",
                          "Could not attach to selected application (no playback stream found for it)." };

// Walks from the process up through its parents until it meets treeRoot. With 30 started by 20 and
// 20 by 10, process 30 is in the tree of 10 after three steps. A process absent from the snapshot
// ends the walk, and the limit of 64 steps ends it when parent links form a loop.
bool inProcessTree (int processId, int treeRoot, const CaptureTargets::ProcessSnapshot& processes)
{
    for (int step = 0; step < 64 && processId > 0; ++step)
    {
        if (processId == treeRoot)
            return true;
        const auto it = processes.find (processId);
        if (it == processes.end() || it->second.parentId == processId)
            return false;
        processId = it->second.parentId;
    }
    return false;
}

// A rate outside 8000 to 384000 Hz is replaced, not clamped: 4000 becomes 48000.
double usableRate (double sinkRate)
{
    return sinkRate >= 8000.0 && sinkRate <= 384000.0 ? sinkRate : 48000.0;
}

pa_sample_spec captureSpec (double rate)
{
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.channels = 2;
    spec.rate = static_cast<uint32_t> (rate);
    return spec;
}

// The value -1 leaves a field to the server's default. Only fragsize is chosen here: at 48000 Hz
// it is 480 frames * 2 channels * 4 bytes = 3840 bytes.
pa_buffer_attr captureAttributes (double rate)
{
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<uint32_t> (-1);
    attributes.fragsize = static_cast<uint32_t> (rate / 100.0) * 2u * sizeof (float); // 10 ms keeps stop's join short
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t> (-1);
    return attributes;
}
} // namespace

LoopbackCapturer::LoopbackCapturer() = default;

LoopbackCapturer::~LoopbackCapturer()
{
    stop();
}

juce::String LoopbackCapturer::formatStatusWithRate (const juce::String& sourceName, double rate)
{
    const double kHz = rate / 1000.0;
    // Rates within 1 Hz of a whole kHz are shown without a decimal: 48000 gives "48 kHz", while
    // 44100 is 100 Hz from 44000 and gives "44.1 kHz".
    const double nearest = std::round (kHz) * 1000.0;
    const auto figure = std::abs (rate - nearest) <= 1.0 ? juce::String (static_cast<int> (std::round (kHz)))
                                                         : juce::String (kHz, 1);
    return sourceName + " (" + figure + " kHz)";
}

bool LoopbackCapturer::isProcessRunning (int processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 delivers nothing and only tests that the process exists. EPERM means that it does
    // exist but belongs to another user, so it counts as running.
    if (::kill (static_cast<pid_t> (processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that has exited but was not reaped yet no longer plays anything.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    // The state letter follows the command name, which stands in brackets and may itself contain
    // brackets or spaces, hence the search for the last one. If the file could not be read, the
    // answer of kill stands.
    const int close = stat.lastIndexOfChar (')');
    return close < 0 || stat.substring (close + 1).trimStart().substring (0, 1) != "Z";
}

bool LoopbackCapturer::startSystemLoopback (LoopbackSampleCallback callback)
{
    // The earlier thread must be joined before captureThread is assigned again, as assigning to a
    // joinable std::thread ends the program. The call also resets the status, so the new texts are
    // set after it.
    stop();
    if (! callback)
    {
        setStatus ("Error", "No sample callback provided");
        return false;
    }
    // Both flags are set before the thread exists. Set afterwards, running could overwrite the
    // false that a quickly failing thread has already stored.
    stopRequested = false;
    running = true;
    setStatus ("Starting system loopback...", {});
    captureThread = std::thread (&LoopbackCapturer::captureThreadMain, this, Mode::system, 0, juce::String ("System Audio"),
                                 std::move (callback));
    return true;
}

bool LoopbackCapturer::startProcessLoopback (int processId, bool includeTree, const juce::String& sourceName,
                                             LoopbackSampleCallback callback)
{
    stop();
    if (! callback)
    {
        setStatus ("Error", "No sample callback provided");
        return false;
    }
    // Process 0 is an error when a tree is to be captured, but stands for this very process when a
    // tree is to be left out.
    if (includeTree && processId == 0)
    {
        setStatus ("Error", "Invalid application process ID.");
        return false;
    }
    if (! includeTree && processId == 0)
        processId = static_cast<int> (::getpid());

    const auto mode = includeTree ? Mode::includeProcessTree : Mode::excludeProcessTree;
    auto name = sourceName;
    if (name.isEmpty())
        name = includeTree ? "App PID " + juce::String (processId) : juce::String ("System Audio (Excl. Orvane)");

    stopRequested = false;
    running = true;
    setStatus ("Starting " + name + "...", {});
    captureThread = std::thread (&LoopbackCapturer::captureThreadMain, this, mode, processId, name, std::move (callback));
    return true;
}

// Must not be called from the sample callback: that runs on the capture thread, which cannot join
// itself. Calling it with no capture running is fine and just sets the idle status.
void LoopbackCapturer::stop()
{
    stopRequested = true;
    if (captureThread.joinable())
        captureThread.join();
    running = false;
    // Set after the join, so nothing the ending thread reports can replace it.
    setStatus ("Idle", {});
}

juce::String LoopbackCapturer::getStatusText() const
{
    std::lock_guard<std::mutex> lock (statusLock);
    return status;
}

juce::String LoopbackCapturer::getDetailText() const
{
    std::lock_guard<std::mutex> lock (statusLock);
    return detail;
}

void LoopbackCapturer::setStatus (const juce::String& newStatus, const juce::String& newDetail)
{
    std::lock_guard<std::mutex> lock (statusLock);
    status = newStatus;
    detail = newDetail;
}

void LoopbackCapturer::captureThreadMain (Mode mode, int processId, juce::String sourceName,
                                          LoopbackSampleCallback callback)
{
    juce::Thread::setCurrentThreadName ("OrvaneLoopback");
    runCapture (mode, processId, sourceName, callback);
    // The status is left alone here, so a failure text stays readable after the thread has ended,
    // until the next start or stop.
    running = false;
}

// Returns false when the capture never got going. A connection lost later is reported through the
// status, and the result is still true.
bool LoopbackCapturer::runCapture (Mode mode, int processId, const juce::String& sourceName,
                                   const LoopbackSampleCallback& callback)
{
    if (mode == Mode::includeProcessTree && ! isProcessRunning (processId))
        return fail ({ "App not running",
                       "Selected application is no longer running \xe2\x80\x94 click Scan to refresh." });

    PulseLink link;
    link.setCancelFlag (&stopRequested);
    // A connection attempt cut short by stop is not a failure, so it leaves without an error text;
    // the later waits make the same distinction.
    if (! link.connect ("Orvane loopback", connectTimeoutMs))
        return stopRequested ? false : fail (serverMissing);

    if (mode == Mode::excludeProcessTree)
        return captureOtherApplications (link, processId, sourceName, callback);

    // Which monitor sources to record, and for include mode which sink input each one follows.
    struct Source
    {
        juce::String monitor;
        // Stays -1 when the whole monitor is recorded, not a single playback stream.
        juce::int64 sinkInput = -1;
    };
    std::vector<Source> sources;
    double rate = 48000.0;

    if (mode == Mode::includeProcessTree)
    {
        std::vector<PulseLink::SinkInput> inputs;
        if (! link.listSinkInputs (inputs, queryTimeoutMs))
            return fail (appFailed);
        const auto processes = CaptureTargets::readProcessSnapshot();
        // One application may have several playback streams, even on different sinks, so each gets
        // a source of its own. The first usable sink sets the rate for all of them, because the
        // mix adds the streams frame by frame. A sink that cannot be queried costs only its own
        // stream.
        for (const auto& input : inputs)
        {
            if (! inProcessTree (input.processId, processId, processes))
                continue;
            PulseLink::SinkFormat sink;
            if (! link.querySink ({}, input.sinkIndex, sink, queryTimeoutMs))
                continue;
            if (sources.empty())
                rate = usableRate (sink.sampleRate);
            sources.push_back ({ sink.monitorSource, static_cast<juce::int64> (input.index) });
        }
        if (sources.empty())
            return fail (appFailed);
    }
    else
    {
        PulseLink::SinkFormat sink;
        // defaultSink has already set the status when it returns false.
        if (! defaultSink (link, sink))
            return false;
        rate = usableRate (sink.sampleRate);
        sources.push_back ({ sink.monitorSource, -1 });
    }

    const auto spec = captureSpec (rate);
    const auto attributes = captureAttributes (rate);
    std::vector<std::unique_ptr<LoopbackRecordStream>> streams;
    for (const auto& source : sources)
    {
        auto record = std::make_unique<LoopbackRecordStream>();
        if (! record->connect (link.context(), spec, attributes, source.monitor, source.sinkInput))
            return fail (mode == Mode::includeProcessTree ? appFailed : connectRefused);
        streams.push_back (std::move (record));
    }

    // Every stream has to be ready within the time-out; a single one that is not makes the whole
    // start fail.
    const bool ready = link.runUntil (
        [&streams] {
            for (const auto& record : streams)
                if (! record->isReady())
                    return false;
            return true;
        },
        connectTimeoutMs);
    if (! ready)
        return stopRequested ? false : fail (mode == Mode::includeProcessTree ? appFailed : startRefused);

    // The rate the stream really got takes precedence over the requested one, as the callback is
    // told this figure with every block.
    if (const auto actual = streams.front()->getActualRate(); actual > 0.0)
        rate = actual;
    sampleRate = rate;
    setStatus (formatStatusWithRate (sourceName, rate), {});

    std::vector<float> left (maxBlockFrames), right (maxBlockFrames);

    // Hands on blocks as long as the fullest stream, so a stream with fewer frames leaves silence
    // at its end. With several streams and all false, it waits until one holds 4096 / 8 = 512
    // frames, which gives the others time to catch up: 300 and 480 pending frames stay, 600 and
    // 480 go out as a block of 600. A single stream is passed on at any size.
    auto deliver = [&] (bool all) {
        for (;;)
        {
            int frames = 0;
            for (const auto& record : streams)
                frames = juce::jmax (frames, record->getPendingCount());
            if (frames == 0 || (! all && frames < maxBlockFrames / 8 && streams.size() > 1))
                return;
            frames = juce::jmin (frames, maxBlockFrames);
            // The block is cleared because the streams are summed into it, and the previous block
            // would otherwise sound again.
            std::fill (left.begin(), left.begin() + frames, 0.0f);
            std::fill (right.begin(), right.begin() + frames, 0.0f);
            for (const auto& record : streams)
                record->mixInto (left.data(), right.data(), frames);
            callback (left.data(), right.data(), frames, rate);
        }
    };

    while (! stopRequested)
    {
        if (! link.iterate (idleWaitMs))
        {
            if (! stopRequested)
                fail (disconnected);
            break;
        }

        bool lost = false;
        for (const auto& record : streams)
        {
            // Here one failed stream ends the capture, unlike in captureOtherApplications, where
            // only the clock stream is indispensable.
            if (record->hasFailed())
            {
                lost = true;
                break;
            }
            // The function passed in empties all the streams together, not just this one, so that
            // making room does not shift them against each other.
            record->readAvailable ([&] { deliver (true); });
        }
        if (lost)
        {
            fail (disconnected);
            break;
        }
        deliver (false);
    }
    return true;
}

// Needs no other application to be playing: with an empty list of streams it delivers silence at
// the pace of the output and picks up streams as they appear.
bool LoopbackCapturer::captureOtherApplications (PulseLink& link, int ownProcessId, const juce::String& sourceName,
                                                 const LoopbackSampleCallback& callback)
{
    // A sink's monitor carries every stream it plays, this application's too; so each other
    // application's playback stream is recorded on its own and mixed. The default output's monitor
    // paces the take: as many frames as it played are handed on, silence where nothing else played.
    PulseLink::SinkFormat sink;
    if (! defaultSink (link, sink))
        return false;
    double rate = usableRate (sink.sampleRate);
    const auto spec = captureSpec (rate);
    const auto attributes = captureAttributes (rate);

    LoopbackRecordStream clock;
    if (! clock.connect (link.context(), spec, attributes, sink.monitorSource, -1))
        return fail (connectRefused);

    std::vector<std::unique_ptr<LoopbackRecordStream>> others;
    std::set<juce::uint32> seen; // the playback streams recorded or left out so far

    // New streams are recorded from when they are found: an application may start playing at any time.
    auto follow = [&] {
        std::vector<PulseLink::SinkInput> inputs;
        if (! link.listSinkInputs (inputs, queryTimeoutMs))
            return;
        std::optional<CaptureTargets::ProcessSnapshot> processes;
        for (const auto& input : inputs)
        {
            // The index is noted before the checks below, so each playback stream is considered
            // once, whether it ends up recorded, belongs to the excluded tree or cannot be opened.
            if (! seen.insert (input.index).second)
                continue;
            // Read at most once per pass, and only when an unknown stream turns up, since this
            // runs about four times a second.
            if (! processes.has_value())
                processes = CaptureTargets::readProcessSnapshot();
            if (inProcessTree (input.processId, ownProcessId, *processes))
                continue;
            PulseLink::SinkFormat its;
            if (! link.querySink ({}, input.sinkIndex, its, queryTimeoutMs))
                continue;
            auto record = std::make_unique<LoopbackRecordStream>();
            const auto index = static_cast<juce::int64> (input.index);
            // Each stream asks for the same format as the clock, and PulseAudio converts to it, so
            // a frame lasts equally long in all of them and clock frames can measure the mix.
            if (record->connect (link.context(), spec, attributes, its.monitorSource, index))
                others.push_back (std::move (record));
        }
    };

    follow();
    // Only the clock has to be ready; the streams of other applications may follow later. Testing
    // for failure too avoids sitting out the time-out when the clock has already been refused.
    link.runUntil ([&clock] { return clock.isReady() || clock.hasFailed(); }, connectTimeoutMs);
    if (! clock.isReady())
        return stopRequested ? false : fail (startRefused);

    if (const auto actual = clock.getActualRate(); actual > 0.0)
        rate = actual;
    sampleRate = rate;
    setStatus (formatStatusWithRate (sourceName, rate), {});

    std::vector<float> left (maxBlockFrames), right (maxBlockFrames);
    auto lastFollow = juce::Time::getMillisecondCounter();

    while (! stopRequested)
    {
        if (! link.iterate (idleWaitMs))
        {
            if (! stopRequested)
                fail (disconnected);
            break;
        }
        if (clock.hasFailed())
        {
            fail (disconnected);
            break;
        }

        // A stream that ended took its application's playback with it.
        const auto ended = [] (const auto& record) { return record->hasFailed(); };
        // Ended streams are removed before any reading, and the capture goes on with the rest.
        others.erase (std::remove_if (others.begin(), others.end(), ended), others.end());
        for (auto& record : others)
        {
            auto& stream = *record;
            // Running ahead of the output by a whole buffer: the oldest frames go.
            stream.readAvailable ([&stream] { stream.dropOldest (pendingFrames / 4); });
        }

        // The clock's own samples are thrown away and only their number counts. 10000 frames are
        // delivered as blocks of 4096, 4096 and 1808; a stream that has too few frames leaves
        // silence in its share.
        for (int frames = clock.discardAvailable(); frames > 0;)
        {
            const int count = juce::jmin (frames, maxBlockFrames);
            std::fill (left.begin(), left.begin() + count, 0.0f);
            std::fill (right.begin(), right.begin() + count, 0.0f);
            for (auto& record : others)
                record->mixInto (left.data(), right.data(), count);
            callback (left.data(), right.data(), count, rate);
            frames -= count;
        }

        // The unsigned difference stays right when the millisecond counter wraps: from 4294967196
        // to 100 it gives 200, which is still below the interval.
        if (const auto now = juce::Time::getMillisecondCounter(); now - lastFollow >= followIntervalMs)
        {
            follow();
            lastFollow = now;
        }
    }
    return true;
}

// Sets the failure status itself, so callers simply return. A stop during the name query gives
// false without an error text.
bool LoopbackCapturer::defaultSink (PulseLink& link, PulseLink::SinkFormat& sink)
{
    const auto sinkName = link.defaultSinkName (queryTimeoutMs);
    if (sinkName.isEmpty())
        return stopRequested ? false : fail (noOutput);
    if (! link.querySink (sinkName, 0, sink, queryTimeoutMs))
        return fail (noFormat);
    // Rejects only a missing rate or channel count. An unusual but positive rate passes and is
    // replaced later by usableRate.
    if (sink.sampleRate <= 0.0 || sink.channels <= 0)
        return fail (unsupportedFormat);
    return true;
}

// The result is constantly false, so a caller can report and leave in one statement. The texts are
// decoded as UTF-8 because one of them contains a dash outside ASCII.
bool LoopbackCapturer::fail (const LoopbackFailure& failure)
{
    setStatus (juce::String::fromUTF8 (failure.status), juce::String::fromUTF8 (failure.detail));
    return false;
}

// Uses a connection of its own, independent of a running capture. If the server cannot be reached,
// the sessions stay empty and the targets are built from processes and windows alone.
std::vector<LoopbackCaptureTarget> LoopbackCapturer::listCaptureTargets()
{
    CaptureTargets::ListingInput input;
    input.ownProcessId = static_cast<int> (::getpid());
    input.ownExecutableName = CaptureTargets::imageFileName (input.ownProcessId);
    input.imageName = [] (int pid) { return CaptureTargets::imageFileName (pid); };

    PulseLink link;
    std::vector<PulseLink::SinkInput> inputs;
    if (link.connect ("Orvane capture targets", queryTimeoutMs) && link.listSinkInputs (inputs, queryTimeoutMs))
        for (const auto& sinkInput : inputs)
            input.sessions.push_back ({ sinkInput.processId,
                                        sinkInput.binary,
                                        sinkInput.mediaName,
                                        ! sinkInput.corked });

    input.processes = CaptureTargets::readProcessSnapshot();
    input.windows = CaptureTargets::readWindowTitles();
    return CaptureTargets::buildTargets (input);
}
} // namespace Audio
