#pragma once

#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "support/HarmobackProcess.h"

#include <optional>
#include <vector>

namespace testsupport
{
/** What a bridge told its listener, in arrival order. */
struct BridgeRecorder : OSCBridge::Listener
{
    struct Progress
    {
        float percent;
        juce::String step, message;
    };

    struct Error
    {
        int code;
        juce::String message;
    };

    std::vector<int> states;
    std::vector<bool> connectionChanges;
    std::vector<std::pair<juce::String, juce::String>> acknowledgements;   // request id, task id
    std::vector<Progress> progress;
    std::vector<GenerationResult> results;
    std::vector<Error> errors;
    std::vector<AnalysisResult> analyses;
    std::vector<Error> analysisFailures;
    std::vector<std::pair<int, int>> schemaWarnings;   // client version, server version
    std::vector<AgentStreamEvent> streamEvents;
    std::vector<AgentReply> replies;
    /** Everything in one list, to check the order across kinds. */
    juce::StringArray order;

    void connectionStateChanged (int s) override
    {
        states.push_back (s);
        order.add ("state " + juce::String (s));
    }
    void backendConnectionChanged (bool c) override
    {
        connectionChanges.push_back (c);
        order.add (c ? "connected" : "disconnected");
    }
    void generationAcknowledged (const juce::String& r, const juce::String& t) override
    {
        acknowledgements.emplace_back (r, t);
        order.add ("ack");
    }
    void generationProgressReceived (float p, const juce::String& step, const juce::String& m) override
    {
        progress.push_back ({ p, step, m });
        order.add ("progress");
    }
    void generationCompleted (const GenerationResult& r) override
    {
        results.push_back (r);
        order.add ("complete");
    }
    void backendErrorReceived (int code, const juce::String& m) override
    {
        errors.push_back ({ code, m });
        order.add ("error");
    }
    void analysisCompleted (const AnalysisResult& r) override { analyses.push_back (r); }
    void analysisFailed (int code, const juce::String& m) override { analysisFailures.push_back ({ code, m }); }
    void schemaVersionWarning (int client, int server, const juce::String&) override
    {
        schemaWarnings.emplace_back (client, server);
    }
    void agentStreamReceived (const AgentStreamEvent& e) override { streamEvents.push_back (e); }
    void agentReplyReceived (const AgentReply& r) override { replies.push_back (r); }
};

/** One JSON-RPC call made through the client and waited for. */
struct RpcOutcome
{
    juce::var request;                       // the request the client built
    std::optional<JsonRpcResponse> response; // empty when no reply came in time
    bool onMessageThread = false;
};

/** Starts a call with the given callback and runs the message loop until its reply arrives. */
RpcOutcome waitForRpc (const std::function<juce::var (JsonRpcCallback)>& startCall, int timeoutMs = 10000);

/** The same for a plain call by method name. */
RpcOutcome callAndWait (JsonRpcClient& client, const juce::String& method, const juce::var& params);

/** Watchdog times divided by one factor, so that their ratios stay those of the application. */
OSCBridge::Timings scaledTimings (int divisor);

/** The stand-in backend on free ports and a bridge wired to it. Members end in reverse order:
    the bridge first (it tells the recorder), then the service. */
struct StandInRig
{
    explicit StandInRig (juce::StringArray hooks = {}, OSCBridge::Timings timings = {});

    /** Starts the service and makes the bridge for its ports; false when it does not come up. */
    bool start();
    /** Connects and waits for Connected. */
    bool connect (int timeoutMs = 5000);
    bool waitForState (OSCBridge::ConnectionState s, int timeoutMs);
    /** Sends the generation and waits for its completion; empty when none came. */
    std::optional<GenerationResult> generate (const GenerationRequest& request, int timeoutMs = 30000);

    int receivePort;
    OSCBridge::Timings timings;
    HarmobackProcess backend;
    BridgeRecorder recorder;
    std::unique_ptr<OSCBridge> bridge;
};
} // namespace testsupport
