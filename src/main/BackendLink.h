#pragma once

#include "backend/OSCBridge.h"
#include "backend/PythonManager.h"

#include <functional>
#include <memory>
#include <optional>

/** The main window's link to the backend: the launcher that starts or adopts the server, and the
    one OSC bridge, created on the first timer tick and reconnected at most every 500 ms while it
    is disconnected (a connecting bridge pings on its own until it is answered). A server the
    launcher started that ends on its own is started again a few times, each after a longer pause,
    before the user is told to start it by hand. Message thread only. */
class BackendLink
{
public:
    struct Settings
    {
        int receivePort = 9001;
        int sendPort = 9000;
        /** A socket bound already to receivePort, which the first bridge reads (OSCBridge::adoptReceiveSocket). */
        std::shared_ptr<juce::DatagramSocket> boundReceiveSocket;
        juce::String host{ "127.0.0.1" };
        PythonManager::Settings launcher;
        /** Empty: the launcher searches for an interpreter. */
        juce::String pythonPath;
        int reconnectIntervalMs = 500;
        int shutdownGraceMs = 500;
        /** After the grace, how long a server we started may take to end by itself. */
        int shutdownEndWaitMs = 1000;
        /** How often a started server that ended on its own is started again before the user is
            told to start it by hand. */
        int restartLimit = 3;
        /** The pause before the first restart; each further one is twice as long. */
        int firstRestartPauseMs = 1000;
        /** A restarted server that kept the link up this long has its restarts counted afresh. */
        int stableRunMs = 60000;
    };

    /** A started server that ended on its own, as the link tells its owner. */
    struct ServerEnd
    {
        juce::String how;       // "exit status 1", "killed by signal 9 (SIGKILL)"
        int restartNumber = 0;  // 1 for the first restart; 0 when the link gave up
        int pauseMs = 0;        // until that restart
        juce::String notice;    // the whole text for the user: how it ended, the log, what follows
    };

    explicit BackendLink (Settings settings);
    ~BackendLink();

    PythonManager& getLauncher() noexcept { return *launcher; }
    OSCBridge* getBridge() const noexcept { return bridge.get(); }

    /** Starts the launcher; false, and nothing started, when a server of its own already runs.
        Restarts after a server ended report to the same callback. */
    bool startLauncher (PythonManager::LaunchCallback onFinished);

    /** Starts the launcher before its owner is there to hear the answer, so the interpreter's own
        start runs while the window is made; the owner's startLauncher then takes that answer,
        given already or still to come, and returns true. */
    void startLauncherEarly();

    /** Called from tick when the server the launcher started has ended on its own. */
    std::function<void (const ServerEnd&)> onServerEnded;

    /** Makes a new bridge (the old one goes after), gives it the listener and connects it. */
    bool connectBridge (OSCBridge::Listener* listener);

    /** One timer tick: makes the bridge when there is none (true), else reconnects a disconnected
        (or failed) bridge once the interval has passed since the last attempt. It also notices a
        started server that has ended, and starts it again when its pause is over. */
    bool tick (OSCBridge::Listener* listener, juce::int64 nowMs);

    /** The command that starts the backend by hand on this link's ports; empty when there is no
        backend folder beside the application. */
    juce::String getManualStartCommand() const;
    /** What keeps the backend from being started ("no backend folder (harmoback/) beside the
        application", "no Python 3 interpreter (python3) on PATH"); empty when nothing is missing. */
    juce::String getMissingBackendPart() const;

    /** A launch is under way, or the server it started has not been reached yet. */
    bool isStarting() const noexcept { return launchPending || awaitingFirstLink; }
    /** How many launcher answers have reached the owner's callback. */
    int getLaunchAnswersHeard() const noexcept { return launchAnswersHeard; }
    /** A started server ended and is to be, or is being, started again. */
    bool isRestarting() const noexcept
    {
        return restartAtMs > 0 || (restartsUsed > 0 && (launchPending || awaitingFirstLink));
    }
    /** The started server ended more often than it is restarted; only the user can start it now. */
    bool hasGivenUp() const noexcept { return gaveUp; }
    /** How the last started server ended; empty when none has. */
    const juce::String& getLastServerEnd() const noexcept { return lastServerEnd; }

    /** Connected or generating. */
    bool isLinkUp() const noexcept;

    /** Tells a backend that is up to shut down and waits for the message to leave, then stops the
        server the launcher started. Sends nothing and does not wait while the link is down. */
    void shutdown();

private:
    void launch();
    void setStartedServer (int pid);
    void followServer (juce::int64 nowMs);
    ServerEnd describeEnd (const juce::String& how, int restartNumber, int pauseMs) const;

    Settings settings;
    std::unique_ptr<PythonManager> launcher;
    std::unique_ptr<OSCBridge> bridge;
    juce::int64 lastBridgeConnectAttemptMs = 0;
    PythonManager::LaunchCallback launchFinished;
    bool launchPending = false;
    int launchAnswersHeard = 0;
    bool startedEarly = false;
    std::optional<bool> earlyAnswer;
    bool awaitingFirstLink = false;
    bool gaveUp = false;
    int restartsUsed = 0;
    juce::int64 restartAtMs = 0;
    juce::int64 linkUpSinceMs = 0;
    juce::int64 awaitingSinceMs = 0;
    juce::String lastServerEnd;
    // The server this link started: only its socket speaks for the backend, also after it ended
    // and until the next one starts. 0 for an adopted server and once the user must start one.
    int startedServerPid = 0;
    // Found once: the status bar asks on every paint.
    mutable juce::String manualStartCommand, missingBackendPart;
    mutable bool manualStartCommandFound = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackendLink)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackendLink)
};
