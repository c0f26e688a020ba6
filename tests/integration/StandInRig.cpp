#include "StandInRig.h"

#include "support/FakeOscPeer.h"

namespace testsupport
{
std::optional<JsonRpcResponse> callAndWait (JsonRpcClient& client, const juce::String& method,
                                            const juce::var& params, bool* onMessageThread, int timeoutMs)
{
    // Shared so that a reply arriving after a time-out writes into memory that is still there.
    auto reply = std::make_shared<std::optional<JsonRpcResponse>>();
    auto onThread = std::make_shared<bool> (false);

    client.call (method, params, [reply, onThread] (const JsonRpcResponse& r)
                 {
                     *onThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                     *reply = r;
                 });

    runUntil ([reply] { return reply->has_value(); }, timeoutMs);

    if (onMessageThread != nullptr)
        *onMessageThread = *onThread;

    return *reply;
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

StandInRig::StandInRig (juce::StringArray hooks, OSCBridge::Timings timingsToUse)
    : receivePort (freeUdpPort()), timings (timingsToUse), backend (receivePort, std::move (hooks))
{
}

bool StandInRig::start()
{
    if (! backend.start())
        return false;

    bridge = std::make_unique<OSCBridge> (receivePort, backend.getOscPort(), "127.0.0.1");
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
} // namespace testsupport
