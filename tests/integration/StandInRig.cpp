/*
 * Lets a test drive a real bridge against a backend process and wait for replies by running the
 * message loop. The rig takes its receive port on construction, start() launches the backend and
 * builds the bridge, and connect() and generate() come after that. The RPC helpers stand apart
 * from the rig and turn a callback into a returned outcome.
 */
#include "StandInRig.h"

#include "support/FakeOscPeer.h"

namespace testsupport
{
RpcOutcome waitForRpc (const std::function<juce::var (JsonRpcCallback)>& startCall, int timeoutMs)
{
    // Shared, so that a reply that comes after the time-out still writes into live memory.
    struct Shared
    {
        std::optional<JsonRpcResponse> response;
        bool onMessageThread = false;
    };
    auto shared = std::make_shared<Shared>();

    RpcOutcome outcome;
    outcome.request = startCall ([shared] (const JsonRpcResponse& r)
                                 {
                                     // Set before the response, because the wait below ends as
                                     // soon as a response is there.
                                     shared->onMessageThread =
                                         juce::MessageManager::getInstance()->isThisTheMessageThread();
                                     shared->response = r;
                                 });

    // The wait's own result is not needed: after a time-out the response is simply still empty.
    runUntil ([shared] { return shared->response.has_value(); }, timeoutMs);
    outcome.response = shared->response;
    outcome.onMessageThread = shared->onMessageThread;
    return outcome;
}

RpcOutcome callAndWait (JsonRpcClient& client, const juce::String& method, const juce::var& params)
{
    return waitForRpc ([&] (JsonRpcCallback callback)
                       { return client.call (method, params, std::move (callback)); });
}

OSCBridge::Timings scaledTimings (int divisor)
{
    OSCBridge::Timings t;
    t.tickMs /= divisor;
    t.pingIntervalMs /= divisor;
    t.connectTimeoutMs /= divisor;
    t.pongTimeoutMs /= divisor;
    t.ackTimeoutMs /= divisor;
    t.silenceTimeoutMs /= divisor;
    return t;
}

// The socket stays bound from here on, so no other process can take the port before the bridge
// adopts it.
StandInRig::StandInRig (juce::StringArray hooks, OSCBridge::Timings timingsToUse)
    : receiveSocket (boundUdpSocket()), receivePort (receiveSocket->getBoundPort()), timings (timingsToUse), backend (receivePort, std::move (hooks))
{
}

bool StandInRig::start()
{
    if (! backend.start())
        return false;

    // Built only now, since the backend's port is asked for once it is running.
    bridge = std::make_unique<OSCBridge> (receivePort, backend.getOscPort(), "127.0.0.1");
    bridge->adoptReceiveSocket (receiveSocket);
    bridge->setTimings (timings);
    bridge->addListener (&recorder);
    return true;
}

bool StandInRig::connect (int timeoutMs)
{
    return bridge != nullptr && bridge->connect() && waitForState (OSCBridge::Connected, timeoutMs);
}

bool StandInRig::waitForState (OSCBridge::ConnectionState s, int timeoutMs)
{
    return runUntil ([this, s] { return bridge->getConnectionState() == s; }, timeoutMs);
}

std::optional<GenerationResult> StandInRig::generate (const GenerationRequest& request, int timeoutMs)
{
    // Results pile up over the rig's life. With two already recorded, the wait is for a third, so
    // an old one is never returned as the answer.
    const auto before = recorder.results.size();

    if (! bridge->sendGenerate (request)
        || ! runUntil ([&] { return recorder.results.size() > before; }, timeoutMs))
        return std::nullopt;

    return recorder.results.back();
}
} // namespace testsupport
