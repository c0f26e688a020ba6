/*
 * Drives a real OSCBridge over loopback UDP against a fake peer in the same process and checks
 * what the bridge reports to its listener. A typical case builds a BridgeRig, connects, scripts
 * the peer through answerPings and onMessage, and then waits with runUntil on a state, a counter
 * or a recorded event. Events are compared as text, so "state 0", "state 1", "state 2" and "state
 * 5" stand for Disconnected, Connecting, Connected and Error. The cases cover the ping and pong
 * link, the choice of accepted senders, and the timeouts that end a generation. Event lists are
 * cleared before the step under test, because later checks look at positions or exact contents.
 */
#include "OSCBridgeTestSupport.h"
#include "backend/PosixProcess.h"
#include "support/OscBytes.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::BridgeRig;
using testsupport::runUntil;

namespace
{
/** The local addresses ("0100007F:2329") of the UDP sockets this process holds, from the kernel's table. */
juce::StringArray ownUdpSocketAddresses()
{
    // Inode numbers tie the two kernel views together: the descriptor links name a socket by
    // inode, and the UDP table gives the inode beside the local address.
    juce::StringArray inodes;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*",
                                                            juce::File::findFilesAndDirectories))
    {
        char target[64] = {};
        // readlink writes no terminating zero, so one byte of the zeroed buffer is held back to
        // end the string.
        const auto n = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);

        // A failed readlink gives -1 and is skipped, as are links to files and pipes. A link such
        // as "socket:[48213]" leaves "48213".
        if (n > 0 && juce::String (target).startsWith ("socket:["))
            inodes.add (juce::String (target).fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
    }

    juce::StringArray addresses;
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/net/udp").loadFileAsString());

    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " ", {});
        fields.removeEmptyStrings();

        // Field 9 of a row is the inode and field 1 the local address in hex. The count is checked
        // first so that short or blank lines are passed over; the heading row drops out because
        // its words match no inode. Sockets of other processes are in the table too, and the inode
        // test removes them.
        if (fields.size() >= 10 && inodes.contains (fields[9]))
            addresses.add (fields[1]);
    }

    return addresses;
}

juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

TEST (OSCBridgeConnection, ConnectReachesConnectedOnThePeersPong)
{
    BridgeRig rig;
    ASSERT_TRUE (rig.bridge->connect());
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connecting);
    EXPECT_FALSE (rig.bridge->isConnected());

    // The pong moves the bridge on, not connect() itself, which has returned with the state still
    // at Connecting.
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }));
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 1", "state 2", "connected" }));
    EXPECT_EQ (rig.peer.countOf ("/ping"), 1);
    EXPECT_EQ (rig.peer.lastTextOf ("/ping"), "");

    // Reconnecting from Connected drops the flag until the next pong.
    rig.listener.events.clear();
    ASSERT_TRUE (rig.bridge->connect());
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }));
    // The state changes before the connection flag is reported in both directions: "state 1"
    // precedes "disconnected", and "state 2" precedes "connected".
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 1", "disconnected", "state 2", "connected" }));
}

TEST (OSCBridgeConnection, PingsRepeatWhileConnectingUntilABackendThatWasStillStartingAnswers)
{
    // The first pings reach a backend that does not listen yet: they go unanswered.
    BridgeRig rig;
    auto timings = BridgeRig::fastTimings();
    // A tick and a reconnect both far beyond the wait below: only the connecting pings can connect in time.
    timings.tickMs = 60000;
    // Must stay above the 30000 ms wait below, or a fresh connection attempt could bring the link
    // up and hide missing repeat pings.
    timings.connectTimeoutMs = 60000;
    rig.bridge->setTimings (timings);
    rig.peer.answerPings = false;
    // Pings one and two leave answering off and the third switches it on. The count of at least
    // four expected below means that the third ping itself still went without a pong.
    rig.peer.onMessage = [&] (const juce::OSCMessage&) { rig.peer.answerPings = rig.peer.countOf ("/ping") >= 3; };

    const auto started = nowMs();
    ASSERT_TRUE (rig.bridge->connect());
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }, 30000));
    EXPECT_LT (nowMs() - started, 30000);
    EXPECT_GE (rig.peer.countOf ("/ping"), 4);
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 1", "state 2", "connected" }));

    // Connected, the pings go back to the tick: a timer left on the connecting interval would have
    // pinged within twice the ping interval, and a message the bridge sends after that arrives with
    // no ping before it.
    const auto pings = rig.peer.countOf ("/ping");
    // With the fast timings this covers 2 * 150 = 300 ms, far short of the 60000 ms tick, so a
    // ping in this span could come only from a timer still on the connecting interval.
    ASSERT_TRUE (testsupport::runTimersDueWithin (2 * timings.pingIntervalMs));
    ASSERT_TRUE (rig.bridge->sendJson ("/test/after", "{}"));
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/test/after") == 1; }));
    EXPECT_EQ (rig.peer.countOf ("/ping"), pings);
}

// A socket bound before the bridge exists is the one it listens on: its port is never free between
// being chosen and being read, and the bridge lets it go when it disconnects.
TEST (OSCBridgeConnection, AnAdoptedReplySocketIsTheOneTheBridgeListensOn)
{
    auto socket = testsupport::boundUdpSocket();
    ASSERT_NE (socket, nullptr);
    const int port = socket->getBoundPort();
    testsupport::FakeOscPeer peer (port);
    OSCBridge bridge (port, peer.getPort(), "127.0.0.1");
    bridge.adoptReceiveSocket (socket);
    // Gives up the test's own share of the socket, so that no reference here keeps it alive and
    // the port's release after disconnect() is the bridge's doing.
    socket.reset();

    // Tries to bind the port with reuse turned off, so a socket that already holds it makes the
    // bind fail. The probe is destroyed on return and does not occupy the port for the steps that
    // follow.
    const auto portIsFree = [port]
    {
        juce::DatagramSocket probe (false);
        probe.setEnablePortReuse (false);
        return probe.bindToPort (port, "127.0.0.1");
    };
    EXPECT_FALSE (portIsFree()) << "held before the bridge connects";

    ASSERT_TRUE (bridge.connect());
    ASSERT_TRUE (runUntil ([&] { return bridge.isConnected(); }, 30000)) << "the pong arrived on the adopted socket";

    bridge.disconnect();
    EXPECT_TRUE (portIsFree());
    ASSERT_TRUE (bridge.connect()) << "a reconnect binds the port itself";
    EXPECT_TRUE (runUntil ([&] { return bridge.isConnected(); }, 30000));
}

TEST (OSCBridgeConnection, ReceiverTakesOnlyTheLoopbackPortItOwns)
{
    // A socket that holds the port (even with address reuse on) keeps the bridge out.
    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));

    OSCBridge bridge (holder.getBoundPort(), testsupport::freeUdpPort(), "127.0.0.1");
    testsupport::RecordingBridgeListener listener;
    bridge.addListener (&listener);
    bridge.addListener (&listener);

    EXPECT_FALSE (bridge.connect());
    EXPECT_EQ (bridge.getConnectionState(), OSCBridge::Error);
    // The single entry shows two things: a listener added twice is told once, and a failed bind
    // goes straight to Error without passing through Connecting.
    EXPECT_EQ (listener.events, juce::StringArray ({ "state 5" }));
    EXPECT_FALSE (bridge.sendJson ("/ping", {}));
    // The listener is declared after the bridge and so is destroyed before it. It has to be
    // unregistered here, since a bridge also notifies its listeners while it is being destroyed.
    bridge.removeListener (&listener);
}

TEST (OSCBridgeConnection, BothSocketsAreBoundToTheLoopbackAddressAlone)
{
    BridgeRig rig;
    // Taken before connecting, so that sockets the test process already had are left out of the
    // comparison.
    const auto before = ownUdpSocketAddresses();
    ASSERT_TRUE (rig.connectAndWait());

    juce::StringArray opened;

    for (const auto& address : ownUdpSocketAddresses())
        if (! before.contains (address))
            opened.add (address);

    // The sending socket is new; the reply socket was bound before (and adopted).
    ASSERT_FALSE (opened.isEmpty());

    for (const auto& address : opened)
        EXPECT_TRUE (address.startsWith ("0100007F:")) << address;
}

TEST (OSCBridgeConnection, ABackendTheApplicationStartedIsHeardOnlyFromItsOwnSocket)
{
    // Another process of the same user, as one that took the port after the started backend ended.
    int error = 0;
    auto other = PosixProcess::start ({ "sleep", { "60" }, {}, {} }, error);
    ASSERT_NE (other, nullptr) << error;

    struct Case
    {
        const char* name;
        // Zero leaves the owning process unchecked. Any other value limits accepted datagrams to
        // sockets held by that process.
        int backendPid;
        bool heard;
    };
    // The fake peer's socket is this test process's.
    const Case cases[] = {
        { "no started backend: any socket of the user", 0, true },
        { "the started backend's own socket", (int) ::getpid(), true },
        { "a socket of another process on the backend's port", (int) other->getPid(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BridgeRig rig;
        // Set before connect(), so that the very first pong is already judged by its owner.
        rig.bridge->setBackendProcess (c.backendPid);
        ASSERT_TRUE (rig.bridge->connect());

        if (c.heard)
        {
            EXPECT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }, 10000));
        }
        else
        {
            // Two rejected pongs show that answers did arrive and were refused. Checking at once
            // that the bridge is not connected would pass even if nothing had been received yet.
            ASSERT_TRUE (runUntil ([&] { return rig.bridge->getForeignDatagramCount() >= 2; }, 10000));
            EXPECT_FALSE (rig.bridge->isConnected());
            EXPECT_FALSE (rig.listener.has ("connected"));
        }
    }

    other->terminateGroup (1000, 500);
}

TEST (OSCBridgeConnection, LostPeerDisconnectsAfterThePongTimeoutThenReconnects)
{
    BridgeRig rig;
    juce::int64 lastPongSent = 0;
    // Notes the time of the latest ping that the peer was still set to answer, which becomes the
    // start of the silence measured below.
    rig.peer.onMessage = [&] (const juce::OSCMessage& m)
    {
        if (rig.peer.answerPings && m.getAddressPattern().toString() == "/ping")
            lastPongSent = nowMs();
    };

    ASSERT_TRUE (rig.connectAndWait());
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/ping") >= 3; })) << "pings keep going out";

    rig.peer.answerPings = false;
    juce::int64 disconnectedAt = 0;
    ASSERT_TRUE (runUntil ([&]
                           {
                               // The first sighting is kept, because Disconnected is brief: the
                               // following tick, 50 ms in the fast timings, already starts a new
                               // attempt.
                               if (rig.bridge->getConnectionState() == OSCBridge::Disconnected && disconnectedAt == 0)
                                   disconnectedAt = nowMs();
                               return disconnectedAt != 0;
                           },
                           5000));

    const auto timings = BridgeRig::fastTimings();
    const auto silentFor = disconnectedAt - lastPongSent;
    EXPECT_GE (silentFor, timings.pongTimeoutMs);
    // The bounds come to 600 ms at least and 600 + 50 + 1000 = 1650 ms at most: the pong timeout,
    // one tick to notice it, and a second of slack for a loaded machine.
    EXPECT_LE (silentFor, timings.pongTimeoutMs + timings.tickMs + 1000);
    EXPECT_TRUE (rig.listener.has ("disconnected"));

    // The next tick reopens the sockets and pings again; a peer that answers brings the link back.
    const auto pingsBefore = rig.peer.countOf ("/ping");
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connecting; }));
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/ping") > pingsBefore; }));

    // Removes the "connected" of the first link, which would otherwise satisfy the check after the
    // reconnect.
    rig.listener.events.clear();
    rig.peer.answerPings = true;
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }));
    EXPECT_TRUE (rig.listener.has ("connected"));
}

// An attempt without a pong ends after connectTimeoutMs, 400 ms here, in Disconnected, and the
// bridge then goes back to Connecting unasked. The listener must not hear "connected" at any point
// of this cycle.
TEST (OSCBridgeConnection, SilentBackendTimesOutConnectingAndRetries)
{
    BridgeRig rig;
    rig.peer.answerPings = false;
    ASSERT_TRUE (rig.bridge->connect());

    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Disconnected; }));
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connecting; }));
    EXPECT_TRUE (runUntil ([&] { return rig.peer.countOf ("/ping") >= 2; }));
    EXPECT_FALSE (rig.listener.has ("connected"));
}

// Two separate limits end a generation: one for the missing acknowledgement, one for silence after
// it. Both report error 201 and forget the pending request, but they differ in the state that
// follows.
TEST (OSCBridgeGeneration, WatchdogsEndASilentGeneration)
{
    struct Case
    {
        const char* name;
        bool acknowledge;
        const char* expectedError;
        const char* stateAfterError;   // a backend silent even to pings counts as gone
    };

    // With the fast timings the first case ends after 500 ms and the link is kept. The second
    // lasts 1000 ms without a sign of life, longer than the 600 ms pong timeout, so the bridge
    // goes to Disconnected rather than back to Connected.
    const Case cases[] = {
        { "never acknowledged", false, "error 201 Server failed to acknowledge generation request", "state 2" },
        { "acknowledged, then mute", true, "error 201 Generation timed out (server stopped responding)", "state 0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BridgeRig rig;
        ASSERT_TRUE (rig.connectAndWait());

        rig.peer.onMessage = [&] (const juce::OSCMessage& m)
        {
            if (m.getAddressPattern().toString() != "/generate")
                return;

            // The request travels as JSON text in the first argument, and the acknowledgement has
            // to repeat its id.
            const auto id = juce::JSON::parse (m[0].getString())["request_id"].toString();

            if (c.acknowledge)
                rig.peer.send ("/status", R"({"status": "generation_started", "request_id": ")" + id
                                              + R"(", "task_id": "t1"})");

            // Pongs stop in both cases. If they went on, they would count as life and the
            // acknowledged generation would not time out.
            rig.peer.answerPings = false;
        };

        GenerationRequest request;
        request.prompt = "lofi";
        // Without this the "state 2" from connecting would be the first match in the position
        // check below.
        rig.listener.events.clear();
        ASSERT_TRUE (rig.bridge->sendGenerate (request));

        // The request was sent without an id, so the bridge made one itself: 32 lowercase hex
        // digits.
        const auto id = rig.bridge->getPendingRequestId();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
        EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);

        ASSERT_TRUE (runUntil ([&] { return rig.listener.has (c.expectedError); }, 10000));
        const auto errorAt = rig.listener.events.indexOf (c.expectedError);
        EXPECT_EQ (errorAt + 1, rig.listener.events.indexOf (c.stateAfterError))
            << "the error comes first, then the change of state";
        EXPECT_EQ (rig.bridge->getPendingRequestId(), "");
        EXPECT_EQ (rig.listener.has ("ack " + id + " t1"), c.acknowledge);
        // For the acknowledged case the order is error, "state 0", "disconnected", hence errorAt +
        // 2. In the other case the entry must be absent, which indexOf gives as -1.
        EXPECT_EQ (rig.listener.events.indexOf ("disconnected"), c.acknowledge ? errorAt + 2 : -1)
            << "missing pongs alone never drop a generation";

        if (c.acknowledge)
        {
            // The link comes back through Connecting, and is Connected only once a pong arrives.
            ASSERT_TRUE (runUntil ([&] { return rig.bridge->getConnectionState() == OSCBridge::Connecting; }));
            const auto pings = rig.peer.countOf ("/ping");
            // Waits for one more unanswered ping, so that the check for no connection is made
            // while the new attempt is really under way.
            ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/ping") > pings; }));
            EXPECT_FALSE (rig.bridge->isConnected());
            EXPECT_EQ (rig.listener.events.indexOf ("connected", false, errorAt), -1);

            rig.peer.answerPings = true;
            ASSERT_TRUE (runUntil ([&] { return rig.bridge->isConnected(); }));
        }

        // A late completion of the forgotten request is still delivered.
        rig.deliver ("/complete", R"({"request_id": ")" + id + R"("})");
        // The bridge has to remember the ids of requests it gave up on: a result with an
        // unfamiliar id is dropped when nothing waits.
        EXPECT_TRUE (rig.listener.has ("complete " + id));
    }
}

TEST (OSCBridgeGeneration, PongsKeepALongGenerationAliveAndPingsContinue)
{
    BridgeRig rig;
    ASSERT_TRUE (rig.connectAndWait());
    rig.peer.onMessage = [&] (const juce::OSCMessage& m)
    {
        if (m.getAddressPattern().toString() == "/generate")
            rig.peer.send ("/status", R"({"status": "generation_started", "request_id": ")"
                                          + juce::JSON::parse (m[0].getString())["request_id"].toString() + "\"}");
    };

    ASSERT_TRUE (rig.bridge->sendGenerate ({}));
    const auto pings = rig.peer.countOf ("/ping");
    const auto silence = BridgeRig::fastTimings().silenceTimeoutMs;

    // Run well past the silence limit: every pong counts as life.
    const auto until = nowMs() + 3 * silence;
    // Runs for 3 * 1000 ms, three times the silence limit, and stops early if the state changes,
    // so a failure shows without the full wait.
    runUntil ([&] { return nowMs() > until || rig.bridge->getConnectionState() != OSCBridge::Generating; },
              6 * silence);
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);
    // At one ping per 150 ms about twenty fit into the run. Asking for more than three leaves room
    // for a slow machine and still proves that pinging continues.
    EXPECT_GT (rig.peer.countOf ("/ping"), pings + 3);
    EXPECT_FALSE (rig.listener.events.joinIntoString ("\n").contains ("error 201"));
}

TEST (OSCBridgeGeneration, AGenerationThatKeptTheBackendFromAnsweringPingsEndsWithTheLinkUp)
{
    BridgeRig rig;
    ASSERT_TRUE (rig.connectAndWait());
    juce::String id;
    rig.peer.onMessage = [&] (const juce::OSCMessage& m)
    {
        if (m.getAddressPattern().toString() != "/generate")
            return;

        // A backend rendering on a loaded machine: its pings wait, its progress still comes.
        id = juce::JSON::parse (m[0].getString())["request_id"].toString();
        rig.peer.answerPings = false;
        rig.peer.send ("/status", R"({"status": "generation_started", "request_id": ")" + id + "\"}");
    };

    ASSERT_TRUE (rig.bridge->sendGenerate ({}));
    // The status carries no task id, so the recorded line ends in a blank after the request id.
    ASSERT_TRUE (runUntil ([&] { return rig.listener.has ("ack " + id + " "); }, 10000));

    const auto timings = BridgeRig::fastTimings();
    // Twice the pong timeout, 1200 ms, passes without a pong. The progress sent about every 150 ms
    // is what keeps the 1000 ms silence limit from ending the generation.
    const auto until = nowMs() + 2 * timings.pongTimeoutMs;

    while (nowMs() < until)
    {
        rig.deliver ("/progress", R"({"request_id": ")" + id + R"(", "percent": 50})");
        const auto next = nowMs() + timings.pingIntervalMs;
        runUntil ([&] { return nowMs() >= next; }, 5000);
    }

    ASSERT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);
    rig.listener.events.clear();
    rig.deliver ("/complete", R"({"request_id": ")" + id + R"("})");
    ASSERT_TRUE (rig.listener.has ("complete " + id));

    // The next ping goes out before the link is judged lost, and its late answer keeps it.
    const auto pings = rig.peer.countOf ("/ping");
    // Ends on whichever comes first, a new ping or a lost link, so that the next check tells which
    // of the two it was.
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/ping") > pings || rig.listener.has ("disconnected"); }, 5000));
    EXPECT_FALSE (rig.listener.has ("disconnected")) << rig.listener.events.joinIntoString (", ");
    rig.peer.answerPings = true;
    // Watches for another 1200 ms, since a link judged by the old missing pongs could still fall
    // after the first ping.
    const auto later = nowMs() + 2 * timings.pongTimeoutMs;
    runUntil ([&] { return nowMs() >= later || rig.listener.has ("disconnected"); }, 10000);
    EXPECT_FALSE (rig.listener.has ("disconnected")) << rig.listener.events.joinIntoString (", ");
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
}

TEST (OSCBridgeGeneration, DestroyingTheBridgeReportsDisconnectedFirst)
{
    BridgeRig rig;
    ASSERT_TRUE (rig.connectAndWait());
    ASSERT_TRUE (rig.bridge->sendGenerate ({}));
    rig.listener.events.clear();

    // Destroys the bridge while the listener is still registered. The exact list below also shows
    // that the waiting generation adds no error of its own. The rig's destructor copes with the
    // empty pointer.
    rig.bridge.reset();
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 0", "disconnected" }));
}

TEST (OSCBridgeConnection, AListenerMayRemoveItselfDuringANotification)
{
    // Records the event first and then unregisters from inside the callback, so the bridge's
    // listener list changes while a notification is being handed out.
    struct Leaver : testsupport::RecordingBridgeListener
    {
        OSCBridge* bridge = nullptr;
        void connectionStateChanged (int s) override
        {
            RecordingBridgeListener::connectionStateChanged (s);
            bridge->removeListener (this);
        }
    };

    BridgeRig rig;
    Leaver leaver;
    leaver.bridge = rig.bridge.get();
    rig.bridge->addListener (&leaver);
    rig.bridge->addListener (&rig.listener); // already registered: kept once

    ASSERT_TRUE (rig.connectAndWait());
    // One entry proves that the removal took effect at once, while the rig's own listener still
    // receives the whole sequence.
    EXPECT_EQ (leaver.events, juce::StringArray ({ "state 1" }));
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 1", "state 2", "connected" }));
}

TEST (OSCBridgeReceive, DropsAndCountsDatagramsThatAreBadlyMadeOrNotFromTheBackend)
{
    namespace osc = testsupport::oscbytes;
    BridgeRig rig;
    ASSERT_TRUE (rig.connectAndWait());
    rig.listener.events.clear();

    // Bad bytes from the backend's port stop on the receiver thread; nothing reaches the listener and
    // the link stays up.
    const auto sendFromPeer = [&] (const std::string& bytes) { return rig.peer.sendRaw (bytes.data(), bytes.size()); };
    // The length is given because the text contains zero bytes, which would otherwise end the
    // string after two characters. The address holds a byte outside ASCII.
    ASSERT_TRUE (sendFromPeer (std::string ("/\xaf\0\0,\0\0\0", 8)));
    // The byte 0xff never occurs in valid UTF-8, so here the address is sound and the text
    // argument is at fault.
    ASSERT_TRUE (sendFromPeer (osc::textMessage ("/complete", "{\"request_id\":\"r\xff")));
    rig.flush();
    EXPECT_EQ (rig.bridge->getMalformedDatagramCount(), 2);
    EXPECT_EQ (rig.bridge->getForeignDatagramCount(), 0);
    EXPECT_TRUE (rig.listener.events.isEmpty());
    EXPECT_TRUE (rig.bridge->isConnected());

    // Another socket of this user, on a port the test knows, is not the backend, whatever it sends.
    juce::DatagramSocket raw;
    ASSERT_TRUE (raw.bindToPort (0, "127.0.0.1"));
    const auto sendRaw = [&] (const std::string& bytes)
    {
        return raw.write ("127.0.0.1", rig.receivePort, bytes.data(), (int) bytes.size()) == (int) bytes.size();
    };

    ASSERT_TRUE (sendRaw (osc::textMessage ("/instruments_loaded", "from another socket of this user")));
    // A flush cannot show that this datagram has been handled, because its sentinel comes from a
    // different socket. The foreign counter is what confirms the arrival.
    ASSERT_TRUE (runUntil ([&] { return rig.bridge->getForeignDatagramCount() == 1; }));
    rig.flush();
    EXPECT_TRUE (rig.listener.events.isEmpty());

    // A backend known to send from another port is heard only there.
    rig.bridge->setExpectedSenderPort (raw.getBoundPort());
    ASSERT_TRUE (rig.peer.send ("/instruments_loaded", "from the peer's own port"));
    ASSERT_TRUE (sendRaw (osc::textMessage ("/instruments_loaded", "from the known port")));
    ASSERT_TRUE (runUntil ([&] { return rig.listener.has ("instruments from the known port"); }));
    // The peer's message was sent first, so its absence once the later one is in means that it was
    // refused, not that it is still on its way.
    EXPECT_FALSE (rig.listener.has ("instruments from the peer's own port"));
    // A lower bound, because pongs from the peer's port are now refused and counted as well.
    EXPECT_GE (rig.bridge->getForeignDatagramCount(), 2);
}

// A result is applied when it comes from the backend's port and names the pending request. Failing
// either condition must leave the pending id, the state and the results as they were.
TEST (OSCBridgeReceive, AResultIsTakenOnlyFromTheBackendsPortForTheRequestThatWaits)
{
    namespace osc = testsupport::oscbytes;

    enum class From
    {
        backend,
        otherSocket
    };

    struct Case
    {
        const char* name;
        From from;
        bool generating; // "g1" is pending
        const char* requestId;
        bool applied;
    };

    const Case cases[] = {
        { "the backend's result of the pending request", From::backend, true, "g1", true },
        { "the pending request's id from another socket of this user", From::otherSocket, true, "g1", false },
        { "another request's result", From::backend, true, "other", false },
        { "a result without an id during a generation", From::backend, true, "", false },
        { "a result without an id while nothing waits", From::backend, false, "", false },
        { "a result with an id while nothing waits", From::backend, false, "g1", false },
        { "a result with an id from another socket while nothing waits", From::otherSocket, false, "g1", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BridgeRig rig;
        ASSERT_TRUE (rig.connectAndWait());

        if (c.generating)
        {
            GenerationRequest request;
            // An id set by the caller is kept by the bridge, which lets the table name the pending
            // request.
            request.requestId = "g1";
            ASSERT_TRUE (rig.bridge->sendGenerate (request));
        }

        rig.listener.events.clear();
        // An empty id leaves the member out altogether: the payload is {"success": true} without
        // it and {"success": true, "request_id": "g1"} with it.
        const auto idMember = juce::String (c.requestId).isEmpty() ? juce::String()
                                                                   : R"(, "request_id": ")" + juce::String (c.requestId) + R"(")";
        const auto datagram = osc::textMessage ("/complete", (R"({"success": true)" + idMember + "}").toStdString());

        if (c.from == From::backend)
        {
            ASSERT_TRUE (rig.peer.sendRaw (datagram.data(), datagram.size()));
        }
        else
        {
            juce::DatagramSocket other;
            ASSERT_TRUE (other.bindToPort (0, "127.0.0.1"));
            ASSERT_EQ (other.write ("127.0.0.1", rig.receivePort, datagram.data(), (int) datagram.size()),
                       (int) datagram.size());
            // Waits on the counter, since the flush below orders only what the peer itself sent.
            ASSERT_TRUE (runUntil ([&] { return rig.bridge->getForeignDatagramCount() == 1; }));
        }

        rig.flush();
        EXPECT_EQ (rig.listener.results.size(), c.applied ? 1u : 0u);
        // An applied result clears the pending id and returns to Connected. With "g1" pending and
        // a result for "other", the id stays "g1" and the state stays Generating; with nothing
        // pending both rows read empty and Connected.
        EXPECT_EQ (rig.bridge->getPendingRequestId(), juce::String (c.generating && ! c.applied ? "g1" : ""));
        EXPECT_EQ (rig.bridge->getConnectionState(), c.generating && ! c.applied ? OSCBridge::Generating
                                                                                 : OSCBridge::Connected);
    }
}
