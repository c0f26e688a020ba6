#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace testsupport
{
/** A one-request-at-a-time HTTP responder on a free loopback port, for JSON-RPC client tests.
    It records each request and answers with the status and body set beforehand. */
class FakeJsonRpcServer : private juce::Thread
{
public:
    FakeJsonRpcServer();
    ~FakeJsonRpcServer() override;

    int getPort() const noexcept { return port; }
    juce::String getEndpoint() const { return "http://127.0.0.1:" + juce::String (port); }

    void setReply (int status, const juce::String& body);
    /** The body as raw bytes, which need not be valid text. */
    void setReplyBytes (int status, const juce::MemoryBlock& body);

    /** How a reply misbehaves, for the client's bounds. */
    enum class Misbehaviour
    {
        none,
        endless,       // no length, bytes as fast as they are read (stops after 48 MiB)
        declaredHuge,  // a Content-Length of 9 MiB, and that many bytes
        drip           // no length, 60 bytes every 100 ms, past curl's low-speed rule (ends after 40 s)
    };
    void setMisbehaviour (Misbehaviour m) { misbehaviour = m; }

    /** While held, requests are read but not answered until release(). */
    void holdReplies();
    void releaseReplies();

    int getRequestCount() const noexcept { return requestCount.load(); }
    int getReplyCount() const noexcept { return replyCount.load(); }
    juce::String getLastBody() const;
    /** Every request body so far, in the order they came. */
    juce::StringArray getBodies() const;
    juce::String getLastHeaders() const;

private:
    void run() override;
    void serve (juce::StreamingSocket& client);
    void misbehave (juce::StreamingSocket& client, Misbehaviour how);
    bool writeAll (juce::StreamingSocket& client, const char* data, int size);

    juce::StreamingSocket listener;
    int port = -1;

    juce::CriticalSection lock;
    int replyStatus = 200;
    juce::MemoryBlock replyBody;
    juce::String lastBody, lastHeaders;
    juce::StringArray bodies;
    std::atomic<int> requestCount { 0 }, replyCount { 0 };
    std::atomic<bool> holding { false };
    std::atomic<Misbehaviour> misbehaviour { Misbehaviour::none };
    juce::WaitableEvent released { true };
};
} // namespace testsupport
