#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** One HTTP exchange: the address (with its POST data attached when `post`), its headers and the
    framework's connection time-out, which curl also takes as its low-speed rule. */
struct HttpExchange
{
    juce::URL url;
    bool post = false;
    juce::String extraHeaders;
    int connectionTimeoutMs = 0;
};

/** What one reply may cost: its body's bytes, and the time of the whole exchange, from the request to
    the body's last byte. */
struct HttpReplyLimits
{
    juce::int64 maxBodyBytes = 0;
    /** Milliseconds on juce::Time::getMillisecondCounterHiRes() when the exchange is given up. */
    double deadlineMs = 0.0;

    /** Limits counted from now. */
    static HttpReplyLimits within (juce::int64 maxBodyBytes, int wholeExchangeMs);
};

struct HttpReply
{
    enum class Outcome
    {
        complete,     // the body ended within both limits
        noConnection, // nothing answered, or the transfer broke
        tooLarge,     // the body (or its declared length) passed the byte limit
        tooSlow,      // the deadline came first
        refusedBySink // the sink asked to stop
    };

    Outcome outcome = Outcome::noConnection;
    int status = 0;
    juce::StringPairArray headers;
    /** The body, unless a sink took it. */
    juce::MemoryBlock body;
    juce::int64 bodyBytes = 0;

    bool isComplete() const noexcept { return outcome == Outcome::complete; }
};

/** Takes each piece of a body as it arrives; false stops the transfer. */
using HttpBodySink = std::function<bool (const void* data, size_t size)>;

/** Runs one exchange on the calling (worker) thread and reads its body within the limits; a redirect
    is never followed. A body past the byte limit, or still arriving at the deadline, is given up: the
    transfer is cancelled from a watcher, so even a peer that drips a byte now and then cannot hold
    the thread. With `bodyOnlyOnSuccess` a reply whose status is not 2xx returns at once, complete and
    without its body (a redirect's or an error page's bytes are then never read). */
HttpReply readBoundedHttp (const HttpExchange& exchange, const HttpReplyLimits& limits,
                           const HttpBodySink& sink = {}, bool bodyOnlyOnSuccess = false);

/** "larger than 8 MiB" / "larger than 256 KiB" / "larger than 200000 bytes": the byte limit as a user reads it. */
juce::String describeByteLimit (juce::int64 bytes);
