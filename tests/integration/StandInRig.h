#pragma once

#include "BridgeRecorder.h"

#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "support/HarmobackProcess.h"

#include <optional>
#include <vector>

namespace testsupport
{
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

    std::shared_ptr<juce::DatagramSocket> receiveSocket; // held from the start; the bridge's from its first connect
    int receivePort;
    OSCBridge::Timings timings;
    HarmobackProcess backend;
    BridgeRecorder recorder;
    std::unique_ptr<OSCBridge> bridge;
};
} // namespace testsupport
