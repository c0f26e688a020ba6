#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

struct pa_buffer_attr;
struct pa_context;
struct pa_sample_spec;
struct pa_stream;

namespace Audio
{
/** One record stream of a loopback capture: a sink's monitor, or only one playback stream of it,
    in 2-channel float, with the frames it delivered that were not handed on yet. Capture thread
    only, on the link whose context made it. */
class LoopbackRecordStream
{
public:
    static constexpr int pendingFrames = 16384;

    LoopbackRecordStream() = default;
    ~LoopbackRecordStream();

    /** Records the monitor source; with a sink input of 0 or more, only what that stream plays.
        False when the server refused. */
    bool connect (pa_context* context, const pa_sample_spec& spec, const pa_buffer_attr& attributes,
                  const juce::String& monitorSource, juce::int64 sinkInput);

    bool isReady() const;
    /** Failed or ended: the server is gone, or the stream it followed was removed. */
    bool hasFailed() const;
    /** The rate the server really delivers, or 0 before the stream is ready. */
    double getActualRate() const;

    /** Moves what arrived into the pending frames; when they are full, whenFull is called to
        make room before the rest is taken. */
    void readAvailable (const std::function<void()>& whenFull);
    /** Counts what arrived and keeps none of it. */
    int discardAvailable();

    int getPendingCount() const noexcept { return pendingCount; }
    /** Adds up to `frames` pending frames into the two channels and removes them; the count taken. */
    int mixInto (float* left, float* right, int frames);
    /** Drops the oldest pending frames. */
    void dropOldest (int frames);

private:
    pa_stream* stream = nullptr;
    std::vector<float> pending = std::vector<float> ((size_t) pendingFrames * 2);
    int pendingCount = 0;

    JUCE_DECLARE_NON_COPYABLE (LoopbackRecordStream)
};
} // namespace Audio
