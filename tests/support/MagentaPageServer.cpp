/*
 * Answers each connection in turn on one thread with the same fixed page, whatever was requested.
 * The system picks the port, and address() reads it back from the listener.
 */
#include "support/MagentaPageServer.h"

#include <memory>

namespace testsupport
{
MagentaPageServer::MagentaPageServer() : juce::Thread ("magenta page server")
{
    listener.createListener (0, "127.0.0.1");
    startThread();
}

MagentaPageServer::~MagentaPageServer()
{
    // The flag is set before the listener closes, so run() finds it once its blocking wait for a
    // connection ends.
    signalThreadShouldExit();
    listener.close();
    stopThread (4000);
}

juce::String MagentaPageServer::address() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/";
}

void MagentaPageServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            return;

        char request[4096] = {};
        client->waitUntilReady (true, 4000);
        client->read (request, (int) sizeof (request) - 1, false);

        const juce::String body ("<html><head><title>Magenta</title></head>"
                                 "<body style='margin:0;background:#ff00ff;height:100vh'></body></html>");
        // The length counts UTF-8 bytes, not characters, to match what is written.
        const auto response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                              + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
        client->write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
    }
}
} // namespace testsupport
