/*
 * Stands in for the network side of the sponsor feed in two ways: a transport that answers from a
 * table in memory, and a small real HTTP server on its own thread. With the transport a test fills
 * the table, may close the gate, starts the download and reads the log of requests. Requests may
 * come from another thread than the test's, so a mutex guards the table and the log. The server
 * starts in its constructor and serves one connection at a time until it is destroyed.
 */
#pragma once

#include "ui/prompt/SponsorFeedDownload.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <mutex>

namespace testsupport
{
/** A reply body that notes the largest read asked of it. */
class RecordingStream final : public juce::MemoryInputStream
{
public:
    // The last base argument makes the stream copy the data, so it does not depend on the block it
    // was made from. The counter is only referenced and has to outlive the stream.
    RecordingStream (const juce::MemoryBlock& data, std::atomic<int>& largestRead)
        // From the pointer: copying an empty block would hand memcpy a null pointer.
        : juce::MemoryInputStream (data.getData(), data.getSize(), true), largest (largestRead)
    {
    }

    int read (void* dest, int bytes) override
    {
        // Notes the size asked for, not the size delivered, so the caller's read limit shows even
        // when the body is short.
        largest = juce::jmax (largest.load(), bytes);
        return juce::MemoryInputStream::read (dest, bytes);
    }

private:
    std::atomic<int>& largest;
};

/** Serves canned replies by address and remembers every request. Thread-safe. Can hold a
    request until the test opens its gate, to show who waits for the download. */
class FakeFeedTransport final : public SponsorFeedTransport
{
public:
    struct Canned
    {
        int status = 200;
        juce::String location;
        juce::MemoryBlock body;
    };

    void serve (const juce::String& url, const juce::String& body) { serve (url, 200, {}, body); }

    // Serving the same address again replaces the earlier reply.
    void serve (const juce::String& url, int status, const juce::String& location, const juce::String& body = {})
    {
        std::lock_guard<std::mutex> lock (mutex);
        replies[url] = { status, location, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()) };
    }

    void serveBytes (const juce::String& url, juce::MemoryBlock body)
    {
        std::lock_guard<std::mutex> lock (mutex);
        replies[url] = { 200, {}, std::move (body) };
    }

    /** Requests wait until openGate() is called (or 10 s pass). */
    void closeGate() { gated = true; }
    void openGate()
    {
        // The flag drops before the signal, so a request that comes later does not wait at all.
        // The event resets itself, so one signal lets one held request through.
        gated = false;
        gate.signal();
    }
    // Each true result uses up one signal, so a second call waits for a further request.
    bool waitUntilRequested (int timeoutMs) { return requested.wait (timeoutMs); }

    Reply get (const juce::String& url, int connectionTimeoutMs, const std::function<bool()>&) override
    {
        {
            // The lock is held only for this block. Keeping it through the wait at the gate would
            // block serve() and the getters for as long as a request is held.
            std::lock_guard<std::mutex> lock (mutex);
            requests.add (url);
            timeouts.add (connectionTimeoutMs);
            calledOnMessageThread = calledOnMessageThread || juce::MessageManager::existsAndIsCurrentThread();
        }

        // Comes after the logging, so a test that wakes here already finds the request in the
        // list.
        requested.signal();

        if (gated)
            gate.wait (10000);

        // The table is read after the gate, so a reply served while the request was held still
        // counts.
        std::lock_guard<std::mutex> lock (mutex);
        Reply reply;
        const auto found = replies.find (url);

        // An address that was not served gets the reply as it was constructed, with no status,
        // location or body filled in.
        if (found == replies.end())
            return reply;

        reply.statusCode = found->second.status;
        reply.location = found->second.location;
        reply.body = std::make_unique<RecordingStream> (found->second.body, largestRead);
        return reply;
    }

    juce::StringArray getRequests() const
    {
        // Returns a copy made under the lock, which the caller can read while further requests
        // arrive.
        std::lock_guard<std::mutex> lock (mutex);
        return requests;
    }

    juce::Array<int> getTimeouts() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return timeouts;
    }

    bool wasCalledOnMessageThread() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return calledOnMessageThread;
    }

    std::atomic<int> largestRead{ 0 };

private:
    mutable std::mutex mutex;
    std::map<juce::String, Canned> replies;
    juce::StringArray requests;
    juce::Array<int> timeouts;
    bool calledOnMessageThread = false;
    std::atomic<bool> gated{ false };
    juce::WaitableEvent gate, requested;
};

/** A plain HTTP server on the loopback interface that answers every request with one fixed
    reply and counts the connections it accepted. */
class LoopbackHttpServer final : private juce::Thread
{
public:
    explicit LoopbackHttpServer (juce::String replyText)
        : juce::Thread ("loopback http"), reply (std::move (replyText))
    {
        // Tries up to 20 random ports from 20000 to 49999, as another program may hold one. If
        // none can be opened, the port stays 0.
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt)
        {
            const int candidate = 20000 + juce::Random::getSystemRandom().nextInt (30000);

            if (listener.createListener (candidate, "127.0.0.1"))
                port = candidate;
        }

        startThread();
    }

    ~LoopbackHttpServer() override
    {
        // The flag is set first, so that the loop ends as soon as its wait returns; closing the
        // listener stops new connections before the thread is joined.
        signalThreadShouldExit();
        listener.close();
        stopThread (3000);
    }

    int getPort() const noexcept { return port; }
    // The scheme only changes the text of the address; the server speaks plain HTTP whatever it
    // says.
    juce::String url (const juce::String& scheme, const juce::String& path) const
    {
        return scheme + "://127.0.0.1:" + juce::String (port) + path;
    }

    int getConnections() const noexcept { return connections; }

    /** Sends the reply 50 bytes at a time with this pause between them; 0 sends it at once. */
    void setDripPause (int milliseconds) { dripPauseMs = milliseconds; }

    juce::String getFirstRequestLine() const
    {
        const juce::ScopedLock lock (requestsLock);
        return firstRequestLine;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // The short wait bounds how long an idle server takes to notice that it should exit.
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                continue;

            // Counted before anything is read, so a client that connects and sends nothing still
            // counts.
            ++connections;
            char buffer[4096] = {};
            juce::String request;

            // Reads up to the blank line that ends the headers, or gives up after a second of
            // silence; a request body is not waited for.
            while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 1000) == 1)
            {
                const int got = client->read (buffer, (int) sizeof (buffer) - 1, false);

                if (got <= 0)
                    break;

                request += juce::String::fromUTF8 (buffer, got);
            }

            {
                const juce::ScopedLock lock (requestsLock);

                if (firstRequestLine.isEmpty())
                    firstRequestLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
            }

            const auto* data = reply.toRawUTF8();
            const int total = (int) reply.getNumBytesAsUTF8();

            for (int sent = 0; sent < total && ! threadShouldExit();)
            {
                if (client->waitUntilReady (false, 1000) != 1)
                    break;

                const int pause = dripPauseMs.load();
                // With a pause, a reply of 120 bytes goes out as 50, 50 and 20; without one, all
                // that is left is offered at once. The pause is read again on each pass, so it can
                // be changed during a reply.
                const int wrote = client->write (data + sent, pause > 0 ? juce::jmin (50, total - sent) : total - sent);

                if (wrote <= 0)
                    break;

                // A write may take fewer bytes than offered, so the position moves by what was
                // really sent.
                sent += wrote;

                if (pause > 0)
                    juce::Thread::sleep (pause);
            }

            client->close();
        }
    }

    juce::String reply;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> dripPauseMs { 0 };
    std::atomic<int> connections{ 0 };
    juce::CriticalSection requestsLock;
    juce::String firstRequestLine;
};
} // namespace testsupport
