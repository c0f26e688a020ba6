#include "backend/OSCBridge.h"

#include "backend/PosixSocketOwner.h"
#include "util/ChildSpawn.h"

namespace
{
constexpr int maxReconnectDelayMs = 5000;
constexpr juce::uint32 senderCheckReuseMs = 1000;
constexpr juce::uint32 refusedSenderLogIntervalMs = 5000;

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost");
}
} // namespace

//==============================================================================
OSCBridge::OSCBridge (int receivePortToUse, int sendPortToUse, const juce::String& hostToUse)
    : expectedSenderPort (sendPortToUse), host (hostToUse), sendPort (sendPortToUse), receivePort (receivePortToUse)
{
    receiver.acceptsSender = [this] (const juce::IPAddress& address, int port)
    {
        return isBackendSender (address, port);
    };
    receiver.onMessage = [this] (const juce::OSCMessage& message) { oscMessageReceived (message); };
}

OSCBridge::~OSCBridge()
{
    stopTimer();
    disconnect();
}

bool OSCBridge::openSockets()
{
    closeSockets();

    // JUCE's OSCReceiver::connect binds every interface with address reuse on; bind the loopback
    // address alone, without reuse, so no other host can send us replies and nobody can share the port.
    // Both sockets are made here rather than by the framework, so that no child process can
    // inherit them: a copy of the reply socket in a child would keep the port taken.
    auto socket = std::move (adoptedReceiveSocket);

    if (socket == nullptr || socket->getBoundPort() != receivePort)
    {
        socket = std::make_shared<juce::DatagramSocket> (false);
        socket->setEnablePortReuse (false);

        if (! socket->bindToPort (receivePort, host))
            return false;
    }

    util::setCloseOnExec (socket->getRawSocketHandle());

    receiveSocket = std::move (socket);
    verifiedSenderPort = 0;
    receiver.start (*receiveSocket);

    // Any local port, on the loopback address alone when the backend is local: nothing from
    // another host can reach this socket.
    sendSocket = std::make_unique<juce::DatagramSocket> (true);
    util::setCloseOnExec (sendSocket->getRawSocketHandle());
    const bool bound = isLoopbackHost (host) ? sendSocket->bindToPort (0, "127.0.0.1") : sendSocket->bindToPort (0);

    if (! bound || ! sender.connectToSocket (*sendSocket, host, sendPort))
    {
        closeSockets();
        return false;
    }

    senderOpen = true;
    return true;
}

void OSCBridge::adoptReceiveSocket (std::shared_ptr<juce::DatagramSocket> boundSocket)
{
    adoptedReceiveSocket = std::move (boundSocket);
}

void OSCBridge::closeSockets()
{
    // The receiver thread must stop before its socket goes; shutting the socket down first wakes it at once.
    if (receiveSocket != nullptr)
        receiveSocket->shutdown();

    receiver.stop();
    receiveSocket.reset();
    sender.disconnect();
    sendSocket.reset();
    senderOpen = false;
}

bool OSCBridge::connect()
{
    if (! openSockets())
    {
        setConnectionState (Error);
        return false;
    }

    peerProblem = {};
    startTimer (timings.tickMs);

    if (refuseForeignPeer())
        return true;

    beginConnecting();
    return true;
}

void OSCBridge::beginConnecting()
{
    setConnectionState (Connecting);
    connectStartedMs = now();
    sendPing();
    startTimer (juce::jlimit (1, juce::jmax (1, timings.tickMs), timings.connectPingMs));
}

void OSCBridge::disconnect()
{
    stopTimer();
    closeSockets();
    pendingRequestId = {};
    timedOutRequestId = {};
    reconnectDelayMs = 250;
    reconnectPending = false;
    setConnectionState (Disconnected);
}

void OSCBridge::backendEnded (const juce::String& message)
{
    if (state == Generating)
        failPendingGeneration (message, Disconnected);
    else if (state != Error)
        setConnectionState (Disconnected);

    reconnectPending = state == Disconnected;
}

void OSCBridge::setConnectionState (ConnectionState newState)
{
    if (newState == state)
        return;

    const bool wasConnected = connected;

    // Only connecting runs the timer on the short interval.
    if (state == Connecting && isTimerRunning())
        startTimer (timings.tickMs);

    state = newState;
    // A cancel on its way leaves the link up: its status, not a lost link, is what the user sees.
    connected = (newState == Connected || newState == Generating || newState == Cancelling);

    notify ([newState] (Listener& l) { l.connectionStateChanged (newState); });

    if (connected != wasConnected)
    {
        const bool nowConnected = connected;
        notify ([nowConnected] (Listener& l) { l.backendConnectionChanged (nowConnected); });
    }
}

bool OSCBridge::sendJson (const juce::String& address, const juce::String& jsonText)
{
    if (! senderOpen || (int) jsonText.getNumBytesAsUTF8() > maxPayloadBytes)
        return false;

    auto trimmed = address;

    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    try
    {
        return sender.send (juce::OSCMessage (juce::OSCAddressPattern (trimmed), jsonText));
    }
    catch (const juce::OSCFormatError&)
    {
        return false;
    }
}

bool OSCBridge::sendPing()
{
    lastPingMs = now();
    return sendJson ("/ping", {});
}

//==============================================================================
void OSCBridge::timerCallback()
{
    const auto t = now();

    switch (state)
    {
        case Connecting:
            if (t - connectStartedMs > timings.connectTimeoutMs)
            {
                setConnectionState (Disconnected);
                reconnectPending = true;
            }
            else if (t - lastPingMs >= timings.connectPingMs)
            {
                sendPing();
            }
            break;

        case Generating:
            if (! acknowledged && t - requestSentMs > timings.ackTimeoutMs)
                failPendingGeneration ("Server failed to acknowledge generation request", Connected);
            else if (t - lastActivityMs > timings.silenceTimeoutMs)
            {
                // The backend has said nothing at all, not even a pong, so it is not taken for alive:
                // the link drops and Connected comes back only with a new pong.
                failPendingGeneration ("Generation timed out (server stopped responding)", Disconnected);
                reconnectPending = true;
            }
            else if (t - lastPingMs > timings.pingIntervalMs)
            {
                sendPing();
            }
            break;

        case Connected:
            // Any message is a sign of life: a backend busy with a song answers pings late but
            // still sends its progress and result, and the link dropping then loses what it sent.
            if (lastPongMs > 0 && t - juce::jmax (lastPongMs.load(), lastActivityMs.load()) > timings.pongTimeoutMs)
            {
                setConnectionState (Disconnected);
                reconnectPending = true;
            }
            else if (t - lastPingMs > timings.pingIntervalMs)
            {
                sendPing();
            }
            break;

        case Disconnected:
            if (reconnectPending)
            {
                reconnectPending = false;
                reconnectDelayMs = juce::jmin (reconnectDelayMs * 2, maxReconnectDelayMs);

                if (openSockets())
                {
                    if (refuseForeignPeer())
                        break;

                    beginConnecting();
                }
                else
                {
                    reconnectPending = true;
                }
            }
            break;

        case Cancelling:
            // The owner's reconnect no longer ends a cancel, so a backend that never answers it
            // drops the link by the silence rule, as a generation's does.
            if (t - lastActivityMs > timings.silenceTimeoutMs)
            {
                setConnectionState (Disconnected);
                reconnectPending = true;
            }
            else if (t - lastPingMs > timings.pingIntervalMs)
            {
                sendPing();
            }
            break;

        case Error:
            break;
    }
}

void OSCBridge::finishPendingGeneration()
{
    pendingRequestId = {};
    setConnectionState (Connected);
}

bool OSCBridge::isBackendSender (const juce::IPAddress& address, int port)
{
    if (address.isIPv6 || address.address[0] != 127)
        return false;

    const int expected = expectedSenderPort.load();

    if (port != expected)
    {
        logRefusedSender (port, "not the backend's port " + juce::String (expected));
        return false;
    }

    // Reading the kernel's socket table costs tens of microseconds, too much for every part of a
    // chunked reply arriving back to back, so a port's owner is trusted for a second once checked.
    const auto nowMs = juce::Time::getMillisecondCounter();
    const int pid = backendPid.load();

    if (port == verifiedSenderPort && pid == verifiedSenderPid && nowMs - senderVerifiedAtMs < senderCheckReuseMs)
        return true;

    if (pid > 0)
    {
        // The backend this application started: its own socket, not whoever took the port after it.
        // The kernel's table is read in pieces, and a socket can be missed while others come and go:
        // a sender not found is looked for once more before it is refused.
        auto held = SocketOwner::udpPortHeldBy (port, pid);

        if (held == SocketOwner::ProcessSocket::noSocket)
            held = SocketOwner::udpPortHeldBy (port, pid);

        if (held != SocketOwner::ProcessSocket::held)
        {
            logRefusedSender (port, held == SocketOwner::ProcessSocket::noSocket
                                        ? juce::String ("no socket on the port (its sender has closed it)")
                                        : "not a socket of the backend the application started (pid "
                                              + juce::String (pid) + ")");
            return false;
        }
    }
    else
    {
        auto ownership = SocketOwner::udpPortOwnership (port);

        if (ownership == SocketOwner::Ownership::none)
            ownership = SocketOwner::udpPortOwnership (port);

        if (ownership != SocketOwner::Ownership::sameUser)
        {
            logRefusedSender (port, ownership == SocketOwner::Ownership::none
                                        ? "no socket on the port (its sender has closed it)"
                                        : "a socket of another user");
            return false;
        }
    }

    verifiedSenderPort = port;
    verifiedSenderPid = pid;
    senderVerifiedAtMs = nowMs;
    return true;
}

void OSCBridge::logRefusedSender (int port, const juce::String& why)
{
    // A flood from one port logs once every few seconds, not once a datagram.
    const auto nowMs = juce::Time::getMillisecondCounter();

    if (port == lastRefusedPortLogged && nowMs - refusedSenderLoggedAtMs < refusedSenderLogIntervalMs)
        return;

    lastRefusedPortLogged = port;
    refusedSenderLoggedAtMs = nowMs;
    juce::Logger::writeToLog ("Dropped backend messages from 127.0.0.1:" + juce::String (port) + ": " + why);
}

void OSCBridge::failPendingGeneration (const juce::String& message, ConnectionState after)
{
    // The id goes before the notice, so a listener can tell that this error ends the pending request;
    // the state changes after it. A watchdog gave up on it, not the backend, so its result is still
    // taken when it comes late.
    timedOutRequestId = pendingRequestId;
    pendingRequestId = {};
    notify ([&message] (Listener& l) { l.backendErrorReceived (201, message); });
    setConnectionState (after);
}

void OSCBridge::forgetGeneration (const juce::String& requestId)
{
    if (requestId.isNotEmpty() && requestId == timedOutRequestId)
        timedOutRequestId = {};

    if (requestId.isEmpty() || requestId != pendingRequestId)
        return;

    pendingRequestId = {};

    if (state == Generating)
        setConnectionState (Connected);
}

bool OSCBridge::peerBelongsToAnotherUser() const
{
    return isLoopbackHost (host)
           && SocketOwner::udpPortOwnership (sendPort) == SocketOwner::Ownership::otherUser;
}

void OSCBridge::handlePong()
{
    lastPongMs = now();
    reconnectDelayMs = 250;
    reconnectPending = false;

    if (state != Disconnected && state != Connecting && state != Error)
        return;

    if (! refuseForeignPeer())
        setConnectionState (Connected);
}

bool OSCBridge::refuseForeignPeer()
{
    // Prompts, project data and provider keys are sent to this peer, so another user's program
    // holding the backend's port is never taken for the backend. Its own datagrams never get this
    // far (isBackendSender), so the port is checked on every connect as well as on the first pong.
    if (! peerBelongsToAnotherUser())
        return false;

    peerProblem = "Port " + juce::String (sendPort) + " is held by another user's program - backend not used";
    setConnectionState (Error);
    return true;
}
