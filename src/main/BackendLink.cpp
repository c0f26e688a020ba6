#include "main/BackendLink.h"

#include "backend/BackendStartCommand.h"

BackendLink::BackendLink (Settings s)
    : settings (std::move (s))
    , launcher (std::make_unique<PythonManager> (settings.launcher))
{
}

BackendLink::~BackendLink()
{
    // The bridge tells its listener that the link is gone, so it must go while that still exists;
    // the owner calls shutdown first and removes itself from the bridge.
    bridge.reset();
    launcher.reset();
}

bool BackendLink::startLauncher (PythonManager::LaunchCallback onFinished)
{
    if (launcher->isRunning())
        return false;

    launcher->startAsync (settings.pythonPath, {}, std::move (onFinished));
    return true;
}

bool BackendLink::connectBridge (OSCBridge::Listener* listener)
{
    auto fresh = std::make_unique<OSCBridge> (settings.receivePort, settings.sendPort, settings.host);
    std::swap (bridge, fresh);
    fresh.reset();

    if (listener != nullptr)
        bridge->addListener (listener);

    return bridge->connect();
}

bool BackendLink::tick (OSCBridge::Listener* listener, juce::int64 nowMs)
{
    if (bridge == nullptr)
    {
        // Counts as an attempt, so the next tick does not reopen the sockets at once.
        lastBridgeConnectAttemptMs = nowMs;
        connectBridge (listener);
        return true;
    }

    // A connecting bridge repeats its pings itself; opening its sockets again would only drop a
    // pong on its way.
    const auto state = bridge->getConnectionState();

    if ((state == OSCBridge::Disconnected || state == OSCBridge::Error)
        && nowMs - lastBridgeConnectAttemptMs >= settings.reconnectIntervalMs)
    {
        lastBridgeConnectAttemptMs = nowMs;
        bridge->connect();
    }

    return false;
}

bool BackendLink::isLinkUp() const noexcept
{
    if (bridge == nullptr)
        return false;

    const auto state = bridge->getConnectionState();
    return state == OSCBridge::Connected || state == OSCBridge::Generating || state == OSCBridge::Cancelling;
}

void BackendLink::shutdown()
{
    if (isLinkUp())
    {
        bridge->requestShutdown();
        // The datagram must leave before the process is stopped.
        juce::Thread::sleep (settings.shutdownGraceMs);
    }

    launcher->stop();
}

juce::String BackendLink::getManualStartCommand() const
{
    if (! std::exchange (manualStartCommandFound, true))
        manualStartCommand = manualBackendStartCommand (settings.launcher.executableFolder, settings.sendPort,
                                                        settings.receivePort);

    return manualStartCommand;
}
