/*
 * Runs one HTTP exchange under a byte limit and a deadline. The calling thread connects and reads,
 * while a second thread sleeps until the deadline and then cancels the stream, which makes a
 * blocked call return. After the connect and after each read the caller asks whether the deadline
 * fired before it interprets the result. The deadline is a point in time, not a duration, so time
 * spent between making the limits and connecting counts as well.
 */
#include "backend/BoundedHttpRead.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** Cancels a web stream's transfer when the deadline comes, so a connect or a read blocked on a peer
    that sends a byte now and then (which curl's own low-speed rule lets through) returns. */
class TransferDeadline
{
public:
    TransferDeadline (juce::WebInputStream& stream, double deadlineMs)
        : watcher ([this, &stream, deadlineMs]
                   {
                       // A deadline already past gives a wait of zero, not a negative one.
                       const auto left = juce::jmax (0.0, deadlineMs - juce::Time::getMillisecondCounterHiRes());
                       std::unique_lock<std::mutex> lock (mutex);

                       // The predicate covers a spurious wake-up, and also a destructor that set
                       // the flag before this wait began.
                       if (! woken.wait_for (lock, std::chrono::microseconds ((juce::int64) (left * 1000.0)),
                                             [this] { return done; }))
                       {
                           // Set before the cancel and under the lock, so a caller whose read
                           // returns because of the cancel finds the flag already true.
                           expired = true;
                           stream.cancel();
                       }
                   })
    {
    }

    // The lock is released before the join, because the watcher needs it to leave its wait. The
    // watcher uses the stream by reference, so this object must be destroyed before the stream is.
    ~TransferDeadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        woken.notify_all();
        watcher.join();
    }

    bool hasExpired()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return expired;
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false, expired = false;
    // Declared last: the thread starts in the initialiser list and uses the mutex, the condition
    // and both flags, which must exist by then.
    std::thread watcher;
};
} // namespace

HttpReplyLimits HttpReplyLimits::within (juce::int64 maxBodyBytes, int wholeExchangeMs)
{
    // A negative time counts as zero, which gives a deadline already reached: the read then
    // reports tooSlow without connecting.
    return { maxBodyBytes, juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, wholeExchangeMs) };
}

HttpReply readBoundedHttp (const HttpExchange& exchange, const HttpReplyLimits& limits, const HttpBodySink& sink,
                           bool bodyOnlyOnSuccess)
{
    HttpReply reply;

    if (juce::Time::getMillisecondCounterHiRes() >= limits.deadlineMs)
    {
        reply.outcome = HttpReply::Outcome::tooSlow;
        return reply;
    }

    juce::WebInputStream stream (exchange.url, exchange.post);

    if (exchange.extraHeaders.isNotEmpty())
        stream.withExtraHeaders (exchange.extraHeaders);

    if (exchange.connectionTimeoutMs != 0)
        stream.withConnectionTimeout (exchange.connectionTimeoutMs);

    // curl would follow a redirect anywhere, re-posting the body; callers check each hop themselves.
    stream.withNumRedirectsToFollow (0);

    // Started before the connect so that the connect is timed too, and declared after the stream
    // so that the watcher is joined while the stream still exists.
    TransferDeadline deadline (stream, limits.deadlineMs);
    const bool connected = stream.connect (nullptr) && ! stream.isError();

    // Tested before the connect's own result, since a cancelled connect would otherwise be
    // reported as noConnection.
    if (deadline.hasExpired())
    {
        reply.outcome = HttpReply::Outcome::tooSlow;
        return reply;
    }

    if (! connected)
        return reply;

    reply.status = stream.getStatusCode();
    reply.headers = stream.getResponseHeaders();

    if (bodyOnlyOnSuccess && (reply.status < 200 || reply.status > 299))
    {
        reply.outcome = HttpReply::Outcome::complete;
        return reply;
    }

    // A declared length past the limit is refused before a byte of it is read.
    if (stream.getTotalLength() > limits.maxBodyBytes)
    {
        reply.outcome = HttpReply::Outcome::tooLarge;
        return reply;
    }

    juce::MemoryOutputStream body;
    char buffer[16384];

    for (;;)
    {
        const int n = stream.read (buffer, (int) sizeof (buffer));

        // Comes before the test of n: a cancelled read can return nothing, which would otherwise
        // look like the end of the body.
        if (deadline.hasExpired())
        {
            reply.outcome = HttpReply::Outcome::tooSlow;
            break;
        }

        if (n <= 0)
        {
            reply.outcome = stream.isError() ? HttpReply::Outcome::noConnection : HttpReply::Outcome::complete;
            break;
        }

        // A body of exactly the limit passes. With a limit of 20000, reads of 16384 and 3616 bytes
        // are kept and one byte more is tooLarge. The piece that crosses the limit does not reach
        // the sink, but earlier pieces already have.
        if (reply.bodyBytes + n > limits.maxBodyBytes)
        {
            reply.outcome = HttpReply::Outcome::tooLarge;
            break;
        }

        reply.bodyBytes += n;

        if (sink != nullptr)
        {
            if (! sink (buffer, (size_t) n))
            {
                reply.outcome = HttpReply::Outcome::refusedBySink;
                break;
            }
        }
        else
        {
            body.write (buffer, (size_t) n);
        }
    }

    // A body that was cut short is dropped, though status, headers and bodyBytes stay filled.
    if (reply.isComplete() && sink == nullptr)
        reply.body = body.getMemoryBlock();

    return reply;
}

juce::String describeByteLimit (juce::int64 bytes)
{
    // A unit is used when it divides the limit exactly: 1572864 is no whole number of MiB and
    // reads as 1536 KiB.
    constexpr juce::int64 kib = 1024, mib = 1024 * 1024;

    if (bytes >= mib && bytes % mib == 0)
        return "larger than " + juce::String (bytes / mib) + " MiB";

    if (bytes >= kib && bytes % kib == 0)
        return "larger than " + juce::String (bytes / kib) + " KiB";

    return "larger than " + juce::String (bytes) + " bytes";
}
