/*
 * Runs a small HTTP server on its own thread for tests of a JSON-RPC client. The thread accepts
 * one connection at a time, reads a whole request, records it, waits while replies are held, and
 * then sends either the prepared reply or a misbehaving one. The test thread sets replies and
 * reads records meanwhile, so strings and reply bytes are guarded by the lock, and the flags and
 * counters are atomic.
 */
#include "FakeJsonRpcServer.h"

#include <cerrno>
#include <vector>

namespace testsupport
{
// Port 0 lets the system pick a free port; if binding fails, port stays -1. The thread starts
// last, so run() finds the listener already set up.
FakeJsonRpcServer::FakeJsonRpcServer() : juce::Thread ("fake json-rpc server")
{
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    startThread();
}

// The exit flag is set before the event, so a held serve() wakes up and sees it. The 5 s limit is
// longer than the 3 s that serve() may wait for a silent client.
FakeJsonRpcServer::~FakeJsonRpcServer()
{
    signalThreadShouldExit();
    released.signal();
    listener.close();
    stopThread (5000);
}

void FakeJsonRpcServer::setReply (int status, const juce::String& body)
{
    setReplyBytes (status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
}

// The reply is copied only when a request is answered, so a body set while a request is held is
// the one that request gets.
void FakeJsonRpcServer::setReplyBytes (int status, const juce::MemoryBlock& body)
{
    const juce::ScopedLock sl (lock);
    replyStatus = status;
    // MemoryBlock's copy assignment passes null to memcpy for an empty block.
    replyBody.replaceAll (body.getData(), body.getSize());
}

// The event is manual-reset and stays signalled after a release. Without the reset, the wait in
// serve() would return at once and the loop would spin.
void FakeJsonRpcServer::holdReplies()
{
    holding = true;
    released.reset();
}

// The flag is cleared first, so the woken thread leaves its loop instead of waiting again.
void FakeJsonRpcServer::releaseReplies()
{
    holding = false;
    released.signal();
}

juce::String FakeJsonRpcServer::getLastBody() const
{
    const juce::ScopedLock sl (lock);
    return lastBody;
}

juce::StringArray FakeJsonRpcServer::getBodies() const
{
    const juce::ScopedLock sl (lock);
    return bodies;
}

juce::String FakeJsonRpcServer::getLastHeaders() const
{
    const juce::ScopedLock sl (lock);
    return lastHeaders;
}

void FakeJsonRpcServer::run()
{
    while (! threadShouldExit())
    {
        // The short timeout brings the loop back to the exit check about 20 times a second when no
        // client comes.
        if (listener.waitUntilReady (true, 50) <= 0)
            continue;

        // The socket is owned by this iteration and closes at its end, which delivers the promised
        // "Connection: close".
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client != nullptr)
            serve (*client);
    }
}

void FakeJsonRpcServer::serve (juce::StreamingSocket& client)
{
    juce::MemoryBlock received;
    juce::String headers;
    int headerEnd = -1;
    int contentLength = 0;
    bool sentContinue = false;
    char buffer[4096];

    for (;;)
    {
        if (client.waitUntilReady (true, 3000) <= 0)
            return;

        // Passing false returns whatever has arrived instead of blocking until the buffer is full.
        const auto n = client.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return;

        received.append (buffer, (size_t) n);
        const auto text = received.toString();

        if (headerEnd < 0)
        {
            // This character index serves as a byte offset below; the two agree as long as the
            // headers are ASCII.
            headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd < 0)
                continue;

            headers = text.substring (0, headerEnd);
            juce::StringArray lines;
            lines.addLines (headers);

            // Without this header the length stays 0 and the request ends at the blank line.
            for (auto& line : lines)
                if (line.startsWithIgnoreCase ("content-length:"))
                    contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

            // A client that sends this header may hold its body back until it gets the interim
            // answer.
            if (! sentContinue && headers.containsIgnoreCase ("expect: 100-continue"))
            {
                const juce::String cont ("HTTP/1.1 100 Continue\r\n\r\n");
                client.write (cont.toRawUTF8(), (int) cont.getNumBytesAsUTF8());
                sentContinue = true;
            }
        }

        // The 4 is the blank-line marker: headers of 100 bytes and a body of 42 need 146 bytes in
        // all.
        if ((int) received.getSize() >= headerEnd + 4 + contentLength)
            break;
    }

    {
        // The scope ends the lock before the wait below, so the getters keep working while a reply
        // is held.
        const juce::ScopedLock sl (lock);
        lastHeaders = headers;
        lastBody = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + headerEnd + 4,
                                           contentLength);
        bodies.add (lastBody);
    }

    // Counted after recording and before the hold, so a test that sees the count rise can read the
    // body of a request still waiting.
    ++requestCount;

    while (holding && ! threadShouldExit())
        released.wait (50);

    if (const auto how = misbehaviour.load(); how != Misbehaviour::none)
    {
        misbehave (client, how);
        ++replyCount;
        return;
    }

    int status;
    juce::MemoryBlock body;
    {
        // Copied under the lock and sent outside it, so a slow client does not block setReply().
        const juce::ScopedLock sl (lock);
        status = replyStatus;
        body.replaceAll (replyBody.getData(), replyBody.getSize());
    }

    const auto head = "HTTP/1.1 " + juce::String (status) + " Reply\r\n"
                    + "Content-Type: application/json\r\n"
                    + "Content-Length: " + juce::String ((int) body.getSize()) + "\r\n"
                    + "Connection: close\r\n\r\n";
    client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
    client.write (body.getData(), (int) body.getSize());
    ++replyCount;
}
bool FakeJsonRpcServer::writeAll (juce::StreamingSocket& client, const char* data, int size)
{
    // The accepted socket does not block: a full send buffer is waited out, a closed peer ends it.
    for (int done = 0; done < size && ! threadShouldExit();)
    {
        // A write may take only part of the data; the next one goes on from that point.
        const auto n = client.write (data + done, size - done);

        if (n > 0)
        {
            done += n;
            continue;
        }

        if ((errno != EAGAIN && errno != EWOULDBLOCK) || client.waitUntilReady (false, 1000) < 0)
            return false;
    }

    return ! threadShouldExit();
}

// Opens a JSON string that is fed with filler until the mode's limit in time or bytes, the
// client's departure or the server's shutdown.
void FakeJsonRpcServer::misbehave (juce::StreamingSocket& client, Misbehaviour how)
{
    constexpr int hugeBytes = 9 * 1024 * 1024;
    const juce::String length = how == Misbehaviour::declaredHuge ? "Content-Length: " + juce::String (hugeBytes) + "\r\n"
                                                                  : juce::String();
    const auto head = "HTTP/1.1 200 Reply\r\nContent-Type: application/json\r\n" + length + "Connection: close\r\n\r\n"
                      + "{\"jsonrpc\": \"2.0\", \"result\": \"";

    if (! writeAll (client, head.toRawUTF8(), (int) head.getNumBytesAsUTF8()))
        return;

    // About 20 times the client's floor; far from any size bound within the drip's 40 s.
    constexpr double dripBytesPerSecond = 2000.0;
    const auto chunkBytes = how == Misbehaviour::drip ? 60 : 65536;
    const std::vector<char> chunk (65536, 'a');
    const auto limitBytes = how == Misbehaviour::endless ? (juce::int64) 48 * 1024 * 1024 : (juce::int64) hugeBytes;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto headBytes = (juce::int64) head.getNumBytesAsUTF8();
    // Header bytes count towards the size limit, but are subtracted again when the drip works out
    // its pace.
    juce::int64 sent = headBytes;

    // Each stops in the end, so a client without bounds fails its test instead of the machine.
    while (! threadShouldExit())
    {
        if (how == Misbehaviour::drip ? juce::Time::getMillisecondCounterHiRes() - started > 40000.0
                                      : sent + chunkBytes > limitBytes)
            break;

        // A drip keeps pace with the time gone by: a late wake on a loaded machine sends what it
        // missed, so the trickle never falls below the client's own low-speed floor (100 bytes a
        // second), which would end it as a lost connection rather than at the bound under test.
        auto bytes = chunkBytes;

        if (how == Misbehaviour::drip)
        {
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
            // At 200 ms 400 bytes should have gone; if 100 were sent, 300 are due. The clamp below
            // keeps each step between 60 bytes and the filler's size.
            const auto due = (juce::int64) (elapsedMs * dripBytesPerSecond / 1000.0) - (sent - headBytes);
            bytes = (int) juce::jlimit ((juce::int64) chunkBytes, (juce::int64) chunk.size(), due);
        }

        if (! writeAll (client, chunk.data(), bytes))
            return; // the client gave up

        sent += bytes;

        if (how == Misbehaviour::drip)
            juce::Thread::sleep (50);
    }

    // Completes the JSON, so a client that reads to the end gets a well-formed reply.
    if (how != Misbehaviour::declaredHuge)
        writeAll (client, "\"}", 2);
}
} // namespace testsupport
