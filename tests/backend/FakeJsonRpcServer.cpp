#include "FakeJsonRpcServer.h"

namespace testsupport
{
FakeJsonRpcServer::FakeJsonRpcServer() : juce::Thread ("fake json-rpc server")
{
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    startThread();
}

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

void FakeJsonRpcServer::setReplyBytes (int status, const juce::MemoryBlock& body)
{
    const juce::ScopedLock sl (lock);
    replyStatus = status;
    // MemoryBlock's copy assignment passes null to memcpy for an empty block.
    replyBody.replaceAll (body.getData(), body.getSize());
}

void FakeJsonRpcServer::holdReplies()
{
    holding = true;
    released.reset();
}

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
        if (listener.waitUntilReady (true, 50) <= 0)
            continue;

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

        const auto n = client.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return;

        received.append (buffer, (size_t) n);
        const auto text = received.toString();

        if (headerEnd < 0)
        {
            headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd < 0)
                continue;

            headers = text.substring (0, headerEnd);
            juce::StringArray lines;
            lines.addLines (headers);

            for (auto& line : lines)
                if (line.startsWithIgnoreCase ("content-length:"))
                    contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

            if (! sentContinue && headers.containsIgnoreCase ("expect: 100-continue"))
            {
                const juce::String cont ("HTTP/1.1 100 Continue\r\n\r\n");
                client.write (cont.toRawUTF8(), (int) cont.getNumBytesAsUTF8());
                sentContinue = true;
            }
        }

        if ((int) received.getSize() >= headerEnd + 4 + contentLength)
            break;
    }

    {
        const juce::ScopedLock sl (lock);
        lastHeaders = headers;
        lastBody = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + headerEnd + 4,
                                           contentLength);
        bodies.add (lastBody);
    }

    ++requestCount;

    while (holding && ! threadShouldExit())
        released.wait (50);

    int status;
    juce::MemoryBlock body;
    {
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
} // namespace testsupport
