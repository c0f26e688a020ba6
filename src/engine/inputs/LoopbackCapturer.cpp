#include "engine/inputs/LoopbackCapturer.h"

#include "engine/inputs/PulseLink.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace Audio
{
namespace
{
constexpr int connectTimeoutMs = 2500;
constexpr int queryTimeoutMs = 1500;
constexpr int idleWaitMs = 8;
constexpr int maxBlockFrames = 4096;
constexpr int pendingFrames = 16384;

struct Failure
{
    const char* status;
    const char* detail;
};

const Failure serverMissing { "Loopback unavailable", "Failed to connect to the PulseAudio server." };
const Failure noOutput { "No output device", "No active playback device found." };
const Failure noStream { "Loopback failed", "Could not create PulseAudio record stream." };
const Failure noFormat { "Loopback failed", "Could not query PulseAudio sink format." };
const Failure connectRefused { "Loopback failed", "PulseAudio monitor stream connect failed." };
const Failure startRefused { "Loopback failed", "PulseAudio monitor stream start failed." };
const Failure unsupportedFormat { "Unsupported format", "Audio device uses unsupported mix format." };
const Failure disconnected { "Device disconnected", "PulseAudio stream ended or server disconnected." };
const Failure appFailed { "App loopback failed",
                          "Could not attach to selected application (no playback stream found for it)." };

/** One record stream and the interleaved frames it delivered that were not handed on yet. */
struct RecordStream
{
    pa_stream* stream = nullptr;
    std::vector<float> pending = std::vector<float> (pendingFrames * 2);
    int pendingCount = 0;

    ~RecordStream()
    {
        if (stream != nullptr)
        {
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
        }
    }

    bool failed() const
    {
        const auto state = pa_stream_get_state (stream);
        return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
    }
};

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

double usableRate (double sinkRate)
{
    return sinkRate >= 8000.0 && sinkRate <= 384000.0 ? sinkRate : 48000.0;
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
    const double nearest = std::round (kHz) * 1000.0;
    const auto figure = std::abs (rate - nearest) <= 1.0 ? juce::String (static_cast<int> (std::round (kHz)))
                                                         : juce::String (kHz, 1);
    return sourceName + " (" + figure + " kHz)";
}

bool LoopbackCapturer::isProcessRunning (int processId)
{
    if (processId <= 0)
        return false;
    if (::kill (static_cast<pid_t> (processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that has exited but was not reaped yet no longer plays anything.
    const auto stat = juce::File ("/proc/" + juce::String (processId) + "/stat").loadFileAsString();
    const int close = stat.lastIndexOfChar (')');
    return close < 0 || stat.substring (close + 1).trimStart().substring (0, 1) != "Z";
}

bool LoopbackCapturer::startSystemLoopback (LoopbackSampleCallback callback)
{
    stop();
    if (! callback)
    {
        setStatus ("Error", "No sample callback provided");
        return false;
    }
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

void LoopbackCapturer::stop()
{
    stopRequested = true;
    if (captureThread.joinable())
        captureThread.join();
    running = false;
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
    running = false;
}

bool LoopbackCapturer::runCapture (Mode mode, int processId, const juce::String& sourceName,
                                   const LoopbackSampleCallback& callback)
{
    auto fail = [this] (const Failure& failure) {
        setStatus (juce::String::fromUTF8 (failure.status), juce::String::fromUTF8 (failure.detail));
        return false;
    };

    if (mode == Mode::includeProcessTree && ! isProcessRunning (processId))
        return fail ({ "App not running",
                       "Selected application is no longer running \xe2\x80\x94 click Scan to refresh." });

    PulseLink link;
    link.setCancelFlag (&stopRequested);
    if (! link.connect ("Orvane loopback", connectTimeoutMs))
        return stopRequested ? false : fail (serverMissing);

    // Which monitor sources to record, and for include mode which sink input each one follows.
    struct Source
    {
        juce::String monitor;
        juce::int64 sinkInput = -1;
    };
    std::vector<Source> sources;
    double rate = 48000.0;
    auto name = sourceName;

    if (mode == Mode::includeProcessTree)
    {
        std::vector<PulseLink::SinkInput> inputs;
        if (! link.listSinkInputs (inputs, queryTimeoutMs))
            return fail (appFailed);
        const auto processes = CaptureTargets::readProcessSnapshot();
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
        // Exclude mode cannot leave one application out of a monitor source: it records the whole mix.
        if (mode == Mode::excludeProcessTree)
            name = "System Audio";
        const auto sinkName = link.defaultSinkName (queryTimeoutMs);
        if (sinkName.isEmpty())
            return stopRequested ? false : fail (noOutput);
        PulseLink::SinkFormat sink;
        if (! link.querySink (sinkName, 0, sink, queryTimeoutMs))
            return fail (noFormat);
        if (sink.sampleRate <= 0.0 || sink.channels <= 0)
            return fail (unsupportedFormat);
        rate = usableRate (sink.sampleRate);
        sources.push_back ({ sink.monitorSource, -1 });
    }

    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.channels = 2;
    spec.rate = static_cast<uint32_t> (rate);

    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<uint32_t> (-1);
    attributes.fragsize = static_cast<uint32_t> (rate / 100.0) * 2u * sizeof (float); // 10 ms keeps stop's join short
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t> (-1);

    std::vector<std::unique_ptr<RecordStream>> streams;
    for (const auto& source : sources)
    {
        auto record = std::make_unique<RecordStream>();
        record->stream = pa_stream_new (link.context(), "Orvane loopback capture", &spec, nullptr);
        if (record->stream == nullptr)
            return fail (mode == Mode::includeProcessTree ? appFailed : noStream);
        if (source.sinkInput >= 0
            && pa_stream_set_monitor_stream (record->stream, static_cast<uint32_t> (source.sinkInput)) < 0)
            return fail (appFailed);
        if (pa_stream_connect_record (record->stream, source.monitor.toRawUTF8(), &attributes,
                                      PA_STREAM_ADJUST_LATENCY)
            < 0)
            return fail (mode == Mode::includeProcessTree ? appFailed : connectRefused);
        streams.push_back (std::move (record));
    }

    const bool ready = link.runUntil (
        [&streams] {
            for (const auto& record : streams)
                if (record->failed() || pa_stream_get_state (record->stream) != PA_STREAM_READY)
                    return false;
            return true;
        },
        connectTimeoutMs);
    if (! ready)
        return stopRequested ? false : fail (mode == Mode::includeProcessTree ? appFailed : startRefused);

    if (const auto* actual = pa_stream_get_sample_spec (streams.front()->stream))
        rate = static_cast<double> (actual->rate);
    sampleRate = rate;
    setStatus (formatStatusWithRate (name, rate), {});

    std::vector<float> left (maxBlockFrames), right (maxBlockFrames);

    auto deliver = [&] (bool all) {
        for (;;)
        {
            int frames = 0;
            for (const auto& record : streams)
                frames = juce::jmax (frames, record->pendingCount);
            if (frames == 0 || (! all && frames < maxBlockFrames / 8 && streams.size() > 1))
                return;
            frames = juce::jmin (frames, maxBlockFrames);
            std::fill (left.begin(), left.begin() + frames, 0.0f);
            std::fill (right.begin(), right.begin() + frames, 0.0f);
            for (const auto& record : streams)
            {
                const int take = juce::jmin (frames, record->pendingCount);
                const float* data = record->pending.data();
                for (int i = 0; i < take; ++i)
                {
                    left[(size_t) i] += data[2 * i];
                    right[(size_t) i] += data[2 * i + 1];
                }
                record->pendingCount -= take;
                if (record->pendingCount > 0)
                    std::memmove (record->pending.data(), data + 2 * take,
                                  static_cast<size_t> (record->pendingCount) * 2 * sizeof (float));
            }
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
            if (record->failed())
            {
                lost = true;
                break;
            }
            while (pa_stream_readable_size (record->stream) > 0)
            {
                const void* data = nullptr;
                size_t bytes = 0;
                if (pa_stream_peek (record->stream, &data, &bytes) < 0 || bytes == 0)
                    break;
                const int frames = static_cast<int> (bytes / (2 * sizeof (float)));
                int offset = 0;
                while (offset < frames)
                {
                    if (record->pendingCount == pendingFrames)
                        deliver (true);
                    const int room = pendingFrames - record->pendingCount;
                    const int count = juce::jmin (room, frames - offset);
                    float* destination = record->pending.data() + 2 * record->pendingCount;
                    // A hole in the stream (no data pointer) is silence of its length.
                    if (data == nullptr)
                        std::fill (destination, destination + 2 * count, 0.0f);
                    else
                        std::memcpy (destination, static_cast<const float*> (data) + 2 * offset,
                                     static_cast<size_t> (count) * 2 * sizeof (float));
                    record->pendingCount += count;
                    offset += count;
                }
                pa_stream_drop (record->stream);
            }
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
