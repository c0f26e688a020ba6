#include "main/BackendLink.h"

#include "backend/BackendStartCommand.h"
#include "util/ThreadChecks.h"

#include <utility>

namespace
{
constexpr juce::int64 firstLinkGraceMs = 20000;
} // namespace

BackendLink::BackendLink (Settings s)
    : settings (std::move (s))
    , launcher (std::make_unique<PythonManager> (settings.launcher))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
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
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (startedEarly)
    {
        startedEarly = false;
        launchFinished = std::move (onFinished);

        // Answered before the owner was made: the answer reaches it as a late one would.
        if (const auto answer = std::exchange (earlyAnswer, std::nullopt); answer.has_value())
            juce::MessageManager::callAsync ([weakThis = juce::WeakReference<BackendLink> (this), ready = *answer]
                                             {
                                                 if (weakThis != nullptr && weakThis->launchFinished != nullptr)
                                                 {
                                                     ++weakThis->launchAnswersHeard;
                                                     weakThis->launchFinished (ready);
                                                 }
                                             });
        return true;
    }

    if (launcher->isRunning())
        return false;

    launchFinished = std::move (onFinished);
    gaveUp = false;
    restartsUsed = 0;
    restartAtMs = 0;
    launch();
    return true;
}

void BackendLink::startLauncherEarly()
{
    startedEarly = startLauncher (nullptr);
}

void BackendLink::launch()
{
    launchPending = true;
    awaitingFirstLink = false;

    // The launcher goes before this link does, and its answer goes with it.
    launcher->startAsync (settings.pythonPath, {},
                          [this] (bool serverReady)
                          {
                              launchPending = false;

                              // A restart that found the port taken by another program keeps
                              // refusing it: the backend that ended is not the one answering now.
                              if (const int pid = launcher->getServerPid(); pid > 0 || (serverReady && restartsUsed == 0))
                                  setStartedServer (pid);

                              awaitingFirstLink = serverReady && ! isLinkUp();
                              awaitingSinceMs = 0;

                              if (launchFinished != nullptr)
                              {
                                  ++launchAnswersHeard;
                                  launchFinished (serverReady);
                              }
                              else if (startedEarly)
                                  earlyAnswer = serverReady;
                          });
}

void BackendLink::setStartedServer (int pid)
{
    startedServerPid = pid;

    if (bridge != nullptr)
        bridge->setBackendProcess (pid);
}

void BackendLink::followServer (juce::int64 nowMs)
{
    if (isLinkUp())
    {
        awaitingFirstLink = false;

        if (linkUpSinceMs == 0)
            linkUpSinceMs = nowMs;

        if (restartsUsed > 0 && nowMs - linkUpSinceMs >= settings.stableRunMs)
            restartsUsed = 0;
    }
    else
    {
        linkUpSinceMs = 0;

        // A server that never answers is not starting any more, whatever it is doing.
        if (awaitingFirstLink && awaitingSinceMs == 0)
            awaitingSinceMs = nowMs;
        else if (awaitingFirstLink && nowMs - awaitingSinceMs >= firstLinkGraceMs)
            awaitingFirstLink = false;
    }

    if (restartAtMs > 0)
    {
        if (nowMs >= restartAtMs)
        {
            restartAtMs = 0;
            launch();
        }

        return;
    }

    const auto how = launcher->takeServerEnd();

    if (how.isEmpty())
        return;

    lastServerEnd = how;
    awaitingFirstLink = false;
    linkUpSinceMs = 0;
    ServerEnd end;

    if (restartsUsed < settings.restartLimit)
    {
        const int pauseMs = settings.firstRestartPauseMs << juce::jlimit (0, 16, restartsUsed);
        ++restartsUsed;
        restartAtMs = nowMs + juce::jmax (1, pauseMs);
        end = describeEnd (how, restartsUsed, pauseMs);
    }
    else
    {
        gaveUp = true;
        end = describeEnd (how, 0, 0);
        // The user is told to start one by hand; any backend of theirs is heard from now on.
        setStartedServer (0);
    }

    if (onServerEnded != nullptr)
        onServerEnded (end);

    if (bridge != nullptr)
        bridge->backendEnded ("The backend ended during the generation (" + how + ")");
}

BackendLink::ServerEnd BackendLink::describeEnd (const juce::String& how, int restartNumber, int pauseMs) const
{
    ServerEnd end { how, restartNumber, pauseMs, {} };
    const auto log = launcher->getBackendLogFile().getFullPathName();
    end.notice = "The backend ended (" + how + "). Its log: " + log + ". ";

    if (restartNumber > 0)
    {
        end.notice << "Starting it again in " << juce::String (pauseMs / 1000.0, pauseMs % 1000 == 0 ? 0 : 1)
                   << " s (" << restartNumber << " of " << settings.restartLimit << ").";
        return end;
    }

    const auto command = getManualStartCommand();
    const auto missing = getMissingBackendPart();
    end.notice << "It was started again " << settings.restartLimit << " times and ended each time; ";
    end.notice << (missing.isEmpty() && command.isNotEmpty() ? "start it by hand with: " + command
                                                             : "it cannot be started: " + missing);
    return end;
}

bool BackendLink::connectBridge (OSCBridge::Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto fresh = std::make_unique<OSCBridge> (settings.receivePort, settings.sendPort, settings.host);

    if (settings.boundReceiveSocket != nullptr)
        fresh->adoptReceiveSocket (std::exchange (settings.boundReceiveSocket, nullptr));
    fresh->setBackendProcess (startedServerPid);

    // A generation in flight when the old link was lost still answers the user's request.
    if (bridge != nullptr)
        fresh->carryAwaitedRequest (bridge->getAwaitedRequestId());

    std::swap (bridge, fresh);
    fresh.reset();

    if (listener != nullptr)
        bridge->addListener (listener);

    return bridge->connect();
}

bool BackendLink::tick (OSCBridge::Listener* listener, juce::int64 nowMs)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    followServer (nowMs);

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
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isLinkUp())
    {
        bridge->requestShutdown();
        // The datagram must leave before the process is stopped.
        juce::Thread::sleep (settings.shutdownGraceMs);

        // A server we started ends by itself once it has read the message; on a busy machine that
        // can take longer than the grace, and stopping it then cuts its own shutdown short.
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) settings.shutdownEndWaitMs;
        while (launcher->isRunning() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (10);
    }

    launcher->stop();
}

juce::String BackendLink::getManualStartCommand() const
{
    if (! std::exchange (manualStartCommandFound, true))
    {
        const auto& folder = settings.launcher.executableFolder;
        manualStartCommand = manualBackendStartCommand (folder, settings.sendPort, settings.receivePort);

        if (PythonManager::findBackendRoot (folder) == juce::File())
            missingBackendPart = "no backend folder (harmoback/) beside the application";
        else if (PythonManager::findPython (folder).isEmpty())
            missingBackendPart = "no Python 3 interpreter (python3) on PATH";
    }

    return manualStartCommand;
}

juce::String BackendLink::getMissingBackendPart() const
{
    getManualStartCommand();
    return missingBackendPart;
}
