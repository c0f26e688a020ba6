#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;
struct pa_stream;

namespace Audio
{
/** One connection to the sound server, driven by its own non-threaded main loop on the thread
    that made it. Every wait is bounded, so a server that stops answering never hangs a caller. */
class PulseLink
{
public:
    /** A playback stream of some application, as the server lists it. */
    struct SinkInput
    {
        juce::uint32 index = 0;
        juce::uint32 sinkIndex = 0;
        int processId = 0;
        juce::String binary;    // "application.process.binary"
        juce::String mediaName; // "media.name"
        juce::String appName;   // "application.name"
        bool corked = false;
    };

    struct SinkFormat
    {
        juce::String name, monitorSource;
        juce::uint32 index = 0;
        double sampleRate = 0.0;
        int channels = 0;
    };

    PulseLink();
    ~PulseLink();

    /** Waits end early once this flag is set (a capture being stopped). */
    void setCancelFlag (const std::atomic<bool>* flag) noexcept { cancel = flag; }

    /** Connects to the default server (or PULSE_SERVER) within the time given. */
    bool connect (const char* clientName, int timeoutMs);
    bool isReady() const noexcept;

    /** The default sink's name; empty when the server has none. */
    juce::String defaultSinkName (int timeoutMs);
    /** The sink of that name, or by index when name is empty. False when the query failed. */
    bool querySink (const juce::String& name, juce::uint32 index, SinkFormat& result, int timeoutMs);
    /** Every playback stream of the server. False when the query failed. */
    bool listSinkInputs (std::vector<SinkInput>& result, int timeoutMs);

    /** Runs the loop once, blocking at most the time given. False when the link is gone. */
    bool iterate (int timeoutMs);

    pa_context* context() const noexcept { return ctx; }

private:
public:
    /** Iterates until done() or the time ran out, the link failed or the wait was cancelled. */
    bool runUntil (const std::function<bool()>& done, int timeoutMs);

private:
    /** Waits for a query to finish; false (the operation cancelled) when it did not in time. */
    bool finish (pa_operation* operation, const bool& finished, int timeoutMs);

    const std::atomic<bool>* cancel = nullptr;
    pa_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseLink)
};
} // namespace Audio
