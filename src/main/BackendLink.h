#pragma once

#include "backend/OSCBridge.h"
#include "backend/PythonManager.h"

#include <memory>

/** The main window's link to the backend: the launcher that starts or adopts the server, and the
    one OSC bridge, created on the first timer tick and reconnected at most every 500 ms while it
    is disconnected (a connecting bridge pings on its own until it is answered). Message thread only. */
class BackendLink
{
public:
    struct Settings
    {
        int receivePort = 9001;
        int sendPort = 9000;
        juce::String host{ "127.0.0.1" };
        PythonManager::Settings launcher;
        /** Empty: the launcher searches for an interpreter. */
        juce::String pythonPath;
        int reconnectIntervalMs = 500;
        int shutdownGraceMs = 500;
    };

    explicit BackendLink (Settings settings);
    ~BackendLink();

    PythonManager& getLauncher() noexcept { return *launcher; }
    OSCBridge* getBridge() const noexcept { return bridge.get(); }

    /** Starts the launcher; false, and nothing started, when a server of its own already runs. */
    bool startLauncher (PythonManager::LaunchCallback onFinished);

    /** Makes a new bridge (the old one goes after), gives it the listener and connects it. */
    bool connectBridge (OSCBridge::Listener* listener);

    /** One timer tick: makes the bridge when there is none (true), else reconnects a disconnected
        (or failed) bridge once the interval has passed since the last attempt. */
    bool tick (OSCBridge::Listener* listener, juce::int64 nowMs);

    /** The command that starts the backend by hand on this link's ports; empty when there is no
        backend script beside the application. */
    juce::String getManualStartCommand() const;

    /** Connected or generating. */
    bool isLinkUp() const noexcept;

    /** Tells a backend that is up to shut down and waits for the message to leave, then stops the
        server the launcher started. Sends nothing and does not wait while the link is down. */
    void shutdown();

private:
    Settings settings;
    std::unique_ptr<PythonManager> launcher;
    std::unique_ptr<OSCBridge> bridge;
    juce::int64 lastBridgeConnectAttemptMs = 0;
    // Found once: the status bar asks on every paint.
    mutable juce::String manualStartCommand;
    mutable bool manualStartCommandFound = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackendLink)
};
