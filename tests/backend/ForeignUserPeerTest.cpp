/*
 * Starts Python helpers that switch to uid 65534 and then hold loopback ports or send to them, and
 * checks that the launcher, the OSC bridge and the JSON-RPC client refuse to deal with them.
 * ForeignPeer owns such a helper: it starts the script, waits for a condition and ends the process
 * when it goes out of scope. Each test skips unless canSwitchUsers() holds. Tests wait until the
 * helper is seen to be in place before they judge the outcome, since its start-up takes an unknown
 * time.
 */
#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "backend/PosixProcess.h"
#include "backend/PosixSocketOwner.h"
#include "backend/PythonManager.h"

#include "OSCBridgeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Binds the port as user "nobody" and answers every datagram with an OSC "/pong".
const char* const foreignPeerScript = R"(import os, socket, sys
port, reply = int(sys.argv[1]), int(sys.argv[2])
os.setuid(65534)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", port))
while True:
    data, _ = s.recvfrom(65535)
    s.sendto(b"/pong\0\0\0,\0\0\0", ("127.0.0.1", reply))
)";

// Serves HTTP as user "nobody": every request gets a JSON-RPC success.
const char* const foreignHttpScript = R"(import os, socket, sys
os.setuid(65534)
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(4)
while True:
    c, _ = s.accept()
    c.recv(65535)
    body = b'{"jsonrpc": "2.0", "id": "x", "result": 1}'
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
    c.close()
)";

// Sends "/instruments_loaded" to a port every 20 ms as user "nobody", from a socket of its own.
const char* const foreignSenderScript = R"(import os, socket, sys, time
port = int(sys.argv[1])
os.setuid(65534)
def pad(b):
    b += b"\0"
    return b + b"\0" * (-len(b) % 4)
data = pad(b"/instruments_loaded") + pad(b",s") + pad(b"foreign")
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
while True:
    s.sendto(data, ("127.0.0.1", port))
    time.sleep(0.02)
)";

// Binds the port on the IPv6 loopback address as user "nobody" and waits.
const char* const foreignIpv6HolderScript = R"(import os, socket, sys
os.setuid(65534)
s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
s.bind(("::1", int(sys.argv[1])))
while True:
    s.recvfrom(65535)
)";

// Looks up the owners of a port in the kernel's IPv6 UDP table. The whole list is searched because
// several sockets can share a port number. If the table cannot be opened the text is empty and
// there is no match to find.
bool ipv6TableHoldsPortFor (int port, uid_t uid)
{
    std::ifstream in ("/proc/net/udp6");
    std::stringstream text;
    text << in.rdbuf();
    const auto owners = SocketOwner::parseSocketTable (juce::String (text.str()), port, false);
    return std::find (owners.begin(), owners.end(), uid) != owners.end();
}

/** A process of another user holding a loopback UDP port; needs root to switch users. */
struct ForeignPeer
{
    // Holds a UDP port and sends a pong to replyPort for each datagram. The script switches user
    // before it creates its socket, so the system lists the socket under the other user, and that
    // listing is the sign of readiness.
    ForeignPeer (int port, int replyPort)
    {
        start ({ "-c", foreignPeerScript, juce::String (port), juce::String (replyPort) },
               [port] { return SocketOwner::udpPortOwnership (port) == SocketOwner::Ownership::otherUser; });
    }

    // Has no condition to wait for, so ready says only that the process was started. The caller
    // must watch for the script's effect itself, as the IPv6 and datagram tests do.
    ForeignPeer (const char* script, int port)
    {
        start ({ "-c", script, juce::String (port) }, [] { return true; });
    }

    // A single number selects the HTTP script on a TCP port, whereas two numbers select the UDP
    // one.
    explicit ForeignPeer (int tcpPort)
    {
        start ({ "-c", foreignHttpScript, juce::String (tcpPort) },
               [tcpPort] { return SocketOwner::tcpListenerOwnership (tcpPort) == SocketOwner::Ownership::otherUser; });
    }

    void start (const juce::StringArray& arguments, std::function<bool()> holdsPort)
    {
        int error = 0;
        process = PosixProcess::start ({ "/usr/bin/python3", arguments, {}, {} }, error);
        // The condition is polled for up to 10 s, and not at all if the process could not be
        // started.
        ready = process != nullptr && testsupport::runUntil (holdsPort, 10000);
    }

    ~ForeignPeer()
    {
        // The scripts loop forever, so the process has to be ended here or it would keep its port
        // beyond the test.
        if (process != nullptr)
            process->terminateGroup (1000, 1000);
    }

    std::unique_ptr<PosixProcess> process;
    bool ready = false;
};

// Only root can change to another uid, and start() uses this fixed interpreter path.
bool canSwitchUsers()
{
    return ::getuid() == 0 && juce::File ("/usr/bin/python3").existsAsFile();
}
} // namespace

TEST (ForeignUserPeer, LauncherDoesNotAdoptAnotherUsersServer)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to hold a port as another user";

    testsupport::TempFolder temp;
    ::chmod (temp.getFolder().getFullPathName().toRawUTF8(), 0700);
    const auto port = testsupport::freeUdpPort();
    // The second port is just an address for the pongs; this test does not listen on it.
    ForeignPeer peer (port, testsupport::freeUdpPort());
    ASSERT_TRUE (peer.ready);

    PythonManager::Settings settings;
    settings.executableFolder = temp.getFolder();
    settings.port = port;
    PythonManager manager (settings);

    int calls = 0;
    // Starts as true, so the expected false can only come from the callback.
    bool result = true;
    manager.startAsync ({}, {}, [&] (bool ok) { result = ok; ++calls; });
    ASSERT_TRUE (testsupport::runUntil ([&] { return calls > 0; }, 10000));

    const auto problem = "Port " + juce::String (port) + " is held by another user's program - backend not used";
    EXPECT_FALSE (result);
    EXPECT_EQ (manager.getLaunchProblem(), problem);
    // The exact match also shows that the log holds this one line and nothing else.
    EXPECT_EQ (temp.getChildFile ("python_server.log").loadFileAsString(), problem + "\r\n");
    EXPECT_FALSE (manager.isRunning());
}

TEST (ForeignUserPeer, BridgeDoesNotConnectToAnotherUsersProgram)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to hold a port as another user";

    // The socket is bound here and handed to the bridge still open, so no other program can take
    // the port in between.
    auto receiveSocket = testsupport::boundUdpSocket();
    const auto receivePort = receiveSocket->getBoundPort();
    const auto sendPort = testsupport::freeUdpPort();
    // This peer answers pings just as a backend would, so a bridge that looked only at replies
    // would connect to it.
    ForeignPeer peer (sendPort, receivePort);
    ASSERT_TRUE (peer.ready);

    OSCBridge bridge (receivePort, sendPort, "127.0.0.1");
    bridge.adoptReceiveSocket (std::move (receiveSocket));
    testsupport::RecordingBridgeListener listener;
    bridge.addListener (&listener);

    // connect() itself succeeds; the refusal shows up later as the Error state, so the test has to
    // wait for it.
    ASSERT_TRUE (bridge.connect());
    ASSERT_TRUE (testsupport::runUntil ([&] { return bridge.getConnectionState() == OSCBridge::Error; }));
    EXPECT_FALSE (listener.has ("connected"));
    EXPECT_EQ (bridge.getPeerProblem(),
               "Port " + juce::String (sendPort) + " is held by another user's program - backend not used");
    // The listener is declared after the bridge and is destroyed first, so it must be taken off
    // before the scope ends.
    bridge.removeListener (&listener);
}

// Another user's socket on the same port number but on ::1 neither sends from nor receives at
// 127.0.0.1: the user's own backend there is connected to, and nothing it sends is dropped.
TEST (ForeignUserPeer, AnotherUsersSocketOnTheSamePortOfTheIpv6LoopbackIsNotTheBackend)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to hold a port as another user";

    auto receiveSocket = testsupport::boundUdpSocket();
    const auto receivePort = receiveSocket->getBoundPort();
    testsupport::FakeOscPeer ownPeer (receivePort);
    // The helper gets the same port number as the user's own peer; only the address family
    // differs.
    const auto sendPort = ownPeer.getPort();
    ForeignPeer foreign (foreignIpv6HolderScript, sendPort);
    ASSERT_TRUE (foreign.process != nullptr);
    // This constructor does not wait for the port, so the kernel table is polled. Without this the
    // bridge could connect before the foreign socket exists and the test would prove nothing.
    ASSERT_TRUE (testsupport::runUntil ([&] { return ipv6TableHoldsPortFor (sendPort, 65534); }, 10000));

    OSCBridge bridge (receivePort, sendPort, "127.0.0.1");
    bridge.adoptReceiveSocket (std::move (receiveSocket));
    bridge.setTimings (testsupport::BridgeRig::fastTimings());
    ASSERT_TRUE (bridge.connect());
    EXPECT_TRUE (testsupport::runUntil ([&] { return bridge.getConnectionState() == OSCBridge::Connected; }))
        << bridge.getPeerProblem();
    EXPECT_EQ (bridge.getPeerProblem(), "");
    EXPECT_EQ (bridge.getForeignDatagramCount(), 0);
}

TEST (ForeignUserPeer, BridgeDropsDatagramsFromAnotherUsersSocket)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to send as another user";

    testsupport::BridgeRig rig;
    ASSERT_TRUE (rig.connectAndWait());
    // Clears the events from connecting, so the checks below see only what came after.
    rig.listener.events.clear();

    ForeignPeer sender (foreignSenderScript, rig.receivePort);
    ASSERT_TRUE (sender.ready);
    // A count of three proves that foreign datagrams did arrive and were dropped. The missing
    // event alone could also mean that nothing had been sent yet.
    ASSERT_TRUE (testsupport::runUntil ([&] { return rig.bridge->getForeignDatagramCount() >= 3; }, 10000));

    rig.flush();
    EXPECT_FALSE (rig.listener.has ("instruments foreign"));
    // Foreign traffic is ignored without costing the bridge its connection to the real peer.
    EXPECT_TRUE (rig.bridge->isConnected());
}

TEST (ForeignUserPeer, JsonRpcCallsNeverReachAnotherUsersListener)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to hold a port as another user";

    // Borrows a free TCP port from the system and closes it again, so that the helper can bind the
    // same number.
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto port = probe.getBoundPort();
    probe.close();

    ForeignPeer peer (port);
    ASSERT_TRUE (peer.ready);

    JsonRpcClient client ("http://127.0.0.1:" + juce::String (port));
    int calls = 0;
    JsonRpcResponse response;
    client.getModelStatus ({}, [&] (const JsonRpcResponse& r) { response = r; ++calls; });
    ASSERT_TRUE (testsupport::runUntil ([&] { return calls > 0; }, 10000));
    // The helper answers whatever it receives with a JSON-RPC success, so this particular error
    // shows that the client refused the call itself.
    EXPECT_FALSE (response.ok);
    EXPECT_EQ (response.errorCode, -32000);
    EXPECT_EQ (response.errorMessage, "JSON-RPC network transport disabled");
}

TEST (ForeignUserPeer, AKeyIsNotSentWhenThePortChangedHandsAfterConnecting)
{
    if (! canSwitchUsers())
        GTEST_SKIP() << "needs root and /usr/bin/python3 to hold a port as another user";

    auto receiveSocket = testsupport::boundUdpSocket();
    const auto receivePort = receiveSocket->getBoundPort();
    // Held by pointer so that the peer can be ended, and its port freed, in the middle of the
    // test.
    auto ownPeer = std::make_unique<testsupport::FakeOscPeer> (receivePort);
    const auto sendPort = ownPeer->getPort();
    OSCBridge bridge (receivePort, sendPort, "127.0.0.1");
    bridge.adoptReceiveSocket (std::move (receiveSocket));
    bridge.setTimings (testsupport::BridgeRig::fastTimings());
    ASSERT_TRUE (bridge.connect());
    ASSERT_TRUE (testsupport::runUntil ([&] { return bridge.getConnectionState() == OSCBridge::Connected; }));
    // Shows that a key is accepted while the port still belongs to the user's own peer, so the
    // refusal below is due to the change of owner.
    EXPECT_TRUE (bridge.setProviderKey ("demo_byok", "first-key"));

    // Our backend goes away and another user's program takes its port before the next check.
    ownPeer.reset();
    // The new holder takes the same port and sends its pongs to the same receive port, so replies
    // alone would not reveal the change.
    ForeignPeer foreign (sendPort, receivePort);
    ASSERT_TRUE (foreign.ready);
    // Ownership is looked at again during this call: it returns false and the state is already
    // Error, with no wait for a later check.
    EXPECT_FALSE (bridge.setProviderKey ("demo_byok", "second-key"));
    EXPECT_EQ (bridge.getConnectionState(), OSCBridge::Error);
    EXPECT_EQ (bridge.getPeerProblem(),
               "Port " + juce::String (sendPort) + " is held by another user's program - backend not used");
}
