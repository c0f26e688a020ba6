/*
 * Collects 2-channel float audio from a PulseAudio record stream in a fixed buffer of pending
 * frames, from which the caller mixes or drops frames at its own pace. connect comes first, and
 * until the server reports the stream ready, reading and discarding do nothing. The pending frames
 * start at the front of the buffer, oldest first, so pendingCount alone says what is held.
 */
#include "engine/inputs/LoopbackRecordStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace Audio
{
LoopbackRecordStream::~LoopbackRecordStream()
{
    // This also frees a stream that connect created before it returned false.
    if (stream != nullptr)
    {
        pa_stream_disconnect (stream);
        pa_stream_unref (stream);
    }
}

bool LoopbackRecordStream::connect (pa_context* context, const pa_sample_spec& spec, const pa_buffer_attr& attributes,
                                    const juce::String& monitorSource, juce::int64 sinkInput)
{
    stream = pa_stream_new (context, "Orvane loopback capture", &spec, nullptr);
    if (stream == nullptr)
        return false;
    // A single sink input has to be chosen before the stream is connected. A negative value skips
    // this and records the whole monitor.
    if (sinkInput >= 0 && pa_stream_set_monitor_stream (stream, static_cast<uint32_t> (sinkInput)) < 0)
        return false;
    return pa_stream_connect_record (stream, monitorSource.toRawUTF8(), &attributes, PA_STREAM_ADJUST_LATENCY) >= 0;
}

bool LoopbackRecordStream::isReady() const
{
    return stream != nullptr && pa_stream_get_state (stream) == PA_STREAM_READY;
}

bool LoopbackRecordStream::hasFailed() const
{
    if (stream == nullptr)
        return true;
    const auto state = pa_stream_get_state (stream);
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

double LoopbackRecordStream::getActualRate() const
{
    if (! isReady())
        return 0.0;
    const auto* spec = pa_stream_get_sample_spec (stream);
    return spec != nullptr ? static_cast<double> (spec->rate) : 0.0;
}

void LoopbackRecordStream::readAvailable (const std::function<void()>& whenFull)
{
    if (! isReady())
        return;

    while (pa_stream_readable_size (stream) > 0)
    {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek (stream, &data, &bytes) < 0 || bytes == 0)
            break;
        // A frame is two 4-byte floats, so 3840 bytes are 480 frames.
        const int frames = static_cast<int> (bytes / (2 * sizeof (float)));
        int offset = 0;
        while (offset < frames)
        {
            // whenFull has to lower pendingCount, through mixInto or dropOldest. If it frees
            // nothing, the copy ends and the rest of this fragment goes with the drop below.
            if (pendingCount == pendingFrames)
                whenFull();
            const int room = pendingFrames - pendingCount;
            if (room <= 0)
                break;
            const int count = juce::jmin (room, frames - offset);
            float* destination = pending.data() + 2 * pendingCount;
            // A hole in the stream (no data pointer) is silence of its length.
            if (data == nullptr)
                std::fill (destination, destination + 2 * count, 0.0f);
            else
                std::memcpy (destination, static_cast<const float*> (data) + 2 * offset,
                             static_cast<size_t> (count) * 2 * sizeof (float));
            pendingCount += count;
            offset += count;
        }
        // Peek hands out the same fragment until it is dropped, so holes need this step too.
        pa_stream_drop (stream);
    }
}

int LoopbackRecordStream::discardAvailable()
{
    if (! isReady())
        return 0;

    int frames = 0;
    while (pa_stream_readable_size (stream) > 0)
    {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek (stream, &data, &bytes) < 0 || bytes == 0)
            break;
        frames += static_cast<int> (bytes / (2 * sizeof (float)));
        pa_stream_drop (stream);
    }
    return frames;
}

int LoopbackRecordStream::mixInto (float* left, float* right, int frames)
{
    // With 480 frames asked for and 300 pending, 300 are added and the last 180 of each channel
    // stay as they were.
    const int take = juce::jmin (frames, pendingCount);
    const float* data = pending.data();
    for (int i = 0; i < take; ++i)
    {
        left[i] += data[2 * i];
        right[i] += data[2 * i + 1];
    }
    dropOldest (take);
    return take;
}

void LoopbackRecordStream::dropOldest (int frames)
{
    frames = juce::jlimit (0, pendingCount, frames);
    pendingCount -= frames;
    // The two ranges can overlap, hence memmove: dropping 100 of 500 frames moves the other 400
    // down by 100.
    if (pendingCount > 0 && frames > 0)
        std::memmove (pending.data(), pending.data() + 2 * frames, static_cast<size_t> (pendingCount) * 2 * sizeof (float));
}
} // namespace Audio
