/*
 * Serves HTTP on a loopback port from one background thread, so that a client under test talks to
 * a real socket. The constructor binds the port and starts serve(), which takes one connection at
 * a time: it reads the request, records its parsed body, asks the responder and writes the reply.
 * A request is recorded before it is answered, so getRequests() can show a call whose reply is
 * still pending.
 */
#include "FakeRpcServer.h"

namespace testsupport
{
FakeRpcServer::FakeRpcServer (Responder responderToUse) : responder (std::move (responderToUse))
{
    // Port 0 lets the system pick a free port; it is read back before the thread starts.
    listener.createListener (0, "127.0.0.1");
    port = listener.getBoundPort();
    thread = std::thread ([this] { serve(); });
}

FakeRpcServer::~FakeRpcServer()
{
    // The flag goes up before the close, so that when the wait ends without a client the loop sees
    // it and leaves.
    stopping = true;
    listener.close();
    thread.join();
}

std::vector<juce::var> FakeRpcServer::getRequests() const
{
    std::lock_guard<std::mutex> sl (lock);
    return requests;
}

juce::String FakeRpcServer::resultBody (const juce::var& request, const juce::String& resultJson)
{
    // resultJson is pasted in unescaped, so it must already be valid JSON.
    return "{\"jsonrpc\": \"2.0\", \"id\": \"" + request.getProperty ("id", {}).toString() + "\", \"result\": "
           + resultJson + "}";
}

void FakeRpcServer::serve()
{
    while (! stopping)
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            continue;

        juce::MemoryBlock data;
        int contentLength = -1;
        int headerEnd = -1;

        while (client->waitUntilReady (true, 5000) == 1)
        {
            char buffer[4096];
            const int n = client->read (buffer, sizeof (buffer), false);
            if (n <= 0)
                break;
            data.append (buffer, (size_t) n);
            const auto text = data.toString();
            headerEnd = text.indexOf ("\r\n\r\n");
            if (headerEnd >= 0)
            {
                const auto headers = text.substring (0, headerEnd).toLowerCase();
                const auto at = headers.indexOf ("content-length:");
                contentLength = at >= 0 ? headers.substring (at + 15).getIntValue() : 0;
                // With headers ending at byte 100 and a content length of 20, the request is whole
                // at 124 bytes.
                if ((int) data.getSize() >= headerEnd + 4 + contentLength)
                    break;
            }
        }

        if (headerEnd < 0)
            continue;

        const auto body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + headerEnd + 4,
                                                  juce::jmax (0, contentLength));
        const auto request = juce::JSON::parse (body);
        {
            std::lock_guard<std::mutex> sl (lock);
            requests.push_back (request);
        }

        // Runs outside the lock, so a responder may block while a test reads getRequests().
        const auto answer = responder (request);
        const auto bytes = answer.body.toStdString();
        const auto reply = "HTTP/1.1 " + std::to_string (answer.status) + " X\r\nContent-Type: application/json\r\n"
                           + "Content-Length: " + std::to_string (bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes;
        client->write (reply.data(), (int) reply.size());
    }
}
} // namespace testsupport
