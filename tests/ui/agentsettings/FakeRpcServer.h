#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport
{
/** A one-thread HTTP server on the loopback interface that records each POSTed body and answers with the
    status and body the test's function gives for it. */
class FakeRpcServer
{
public:
    struct Answer
    {
        int status = 200;
        juce::String body;
    };
    using Responder = std::function<Answer (const juce::var& request)>;

    explicit FakeRpcServer (Responder responderToUse);
    ~FakeRpcServer();

    juce::String getEndpoint() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }
    std::vector<juce::var> getRequests() const;

    /** A JSON-RPC result body for a request. */
    static juce::String resultBody (const juce::var& request, const juce::String& resultJson);

private:
    void serve();

    Responder responder;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<juce::var> requests;
    std::thread thread;
};
} // namespace testsupport
