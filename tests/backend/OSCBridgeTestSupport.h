/*
 * Supplies the fixture for tests of OSCBridge: a listener that turns notifications into text
 * lines, and a rig that joins that listener, a bridge and a fake peer over loopback UDP. What the
 * peer sends passes through the bridge and ends up as a line in the listener's events, where tests
 * compare it exactly. The rig adds numbered sentinel messages, so a test can tell when the bridge
 * has worked through everything the peer sent before.
 */
#pragma once

#include "backend/OSCBridge.h"
#include "support/FakeOscPeer.h"
#include "support/TestSupport.h"

#include <memory>

namespace testsupport
{
/** Writes every notification of a bridge as one line of text, in order. */
struct RecordingBridgeListener : OSCBridge::Listener
{
    juce::StringArray events;
    std::vector<GenerationResult> results;
    std::vector<AgentReply> replies;

    // Matches a whole line, case included, so blanks left by empty arguments count: an
    // acknowledgement of "g1" without a task id is "ack g1 " with a trailing blank.
    bool has (const juce::String& e) const { return events.contains (e); }
    int count (const juce::String& e) const
    {
        int n = 0;
        for (auto& x : events)
            n += (x == e) ? 1 : 0;
        return n;
    }

    void connectionStateChanged (int s) override { events.add ("state " + juce::String (s)); }
    void backendConnectionChanged (bool c) override { events.add (c ? "connected" : "disconnected"); }
    void generationProgressReceived (float p, const juce::String& step, const juce::String& m) override
    {
        events.add ("progress " + juce::String (p) + " " + step + " " + m);
    }
    void generationAcknowledged (const juce::String& r, const juce::String& t) override
    {
        events.add ("ack " + r + " " + t);
    }
    void generationCompleted (const GenerationResult& r) override
    {
        // The text line carries just the id, so the whole result is kept beside it for tests that
        // look at its contents or count results.
        results.push_back (r);
        events.add ("complete " + r.requestId);
    }
    void backendErrorReceived (int code, const juce::String& m) override
    {
        events.add ("error " + juce::String (code) + " " + m);
    }
    void instrumentsLoaded (const juce::String& j) override { events.add ("instruments " + j); }
    void genresReceived (const juce::String& j) override { events.add ("genres " + j); }
    void schemaVersionWarning (int c, int s, const juce::String& m) override
    {
        events.add ("schema " + juce::String (c) + " " + juce::String (s) + " " + m);
    }
    void analysisCompleted (const AnalysisResult& r) override { events.add ("analysis " + r.requestId); }
    void analysisFailed (int code, const juce::String& m) override
    {
        events.add ("analysis failed " + juce::String (code) + " " + m);
    }
    void expansionListReceived (const juce::String& j) override { events.add ("expansion list " + j); }
    void expansionInstrumentsReceived (const juce::String& j) override { events.add ("expansion instruments " + j); }
    void expansionResolveReceived (const juce::String& j) override { events.add ("expansion resolve " + j); }
    void takesAvailable (const juce::String& j) override { events.add ("takes " + j); }
    void takeSelected (const juce::String& t, const juce::String& id) override { events.add ("take selected " + t + " " + id); }
    void takeRendered (const juce::String& t, const juce::String& p) override { events.add ("take rendered " + t + " " + p); }
    void agentStreamReceived (const AgentStreamEvent& e) override { events.add ("stream " + e.requestId + " " + e.delta); }
    void agentReplyReceived (const AgentReply& r) override
    {
        replies.push_back (r);
        events.add ("reply " + r.requestId);
    }
    void agentProvidersReceived (const juce::String& j) override { events.add ("providers " + j); }
    void agentSettingsReceived (const juce::String& j) override { events.add ("settings " + j); }
    void agentUsageReceived (const juce::String& j) override { events.add ("usage " + j); }
    void agentMemoryReceived (const juce::String& j) override { events.add ("memory " + j); }
    void agentProviderProbeReceived (const juce::String& j) override { events.add ("probe " + j); }
    void agentProviderLoginReceived (const juce::String& j) override { events.add ("login " + j); }
    void agentRegistryReceived (const juce::String& j) override { events.add ("registry " + j); }
    void agentBrowserInfoReceived (const juce::String& j) override { events.add ("browser " + j); }
};

/** A bridge wired to a fake peer on free loopback ports, with watchdog times cut short. */
struct BridgeRig
{
    // The values depend on one another. A 400 ms connection attempt has room for more than one 150
    // ms ping, and the 600 ms pong timeout for several. Silence, at 1000 ms, must exceed the pong
    // timeout, or a mute backend would not yet count as gone when its generation ends. A tick of
    // 50 ms keeps the delay in noticing a timeout small.
    static OSCBridge::Timings fastTimings()
    {
        OSCBridge::Timings t;
        t.tickMs = 50;
        t.pingIntervalMs = 150;
        t.connectTimeoutMs = 400;
        t.pongTimeoutMs = 600;
        t.ackTimeoutMs = 500;
        t.silenceTimeoutMs = 1000;
        return t;
    }

    // The initialisers build on each other in the order the members are declared: the socket gives
    // the port, and the peer needs that port to know where to send. Moving the members would break
    // this.
    BridgeRig() : receiveSocket (boundUdpSocket()), receivePort (receiveSocket->getBoundPort()), peer (receivePort)
    {
        bridge = std::make_unique<OSCBridge> (receivePort, peer.getPort(), "127.0.0.1");
        // Hands over the socket that is already bound, so the port cannot be taken by someone else
        // between choosing it and connecting.
        bridge->adoptReceiveSocket (receiveSocket);
        bridge->setTimings (fastTimings());
        bridge->addListener (&listener);
    }

    ~BridgeRig()
    {
        // A test may have destroyed the bridge itself. Otherwise the listener leaves first, and
        // the bridge's closing notifications are not recorded.
        if (bridge != nullptr)
            bridge->removeListener (&listener);
    }

    /** A busy machine may answer late: the wait ends as soon as the link is up. */
    bool connectAndWait (int timeoutMs = 5000)
    {
        // A failed connect() returns at once without waiting. The default of 5000 ms spans several
        // 400 ms attempts, so a first attempt that times out does not fail the test.
        return bridge->connect()
               && runUntil ([this] { return bridge->getConnectionState() == OSCBridge::Connected; }, timeoutMs);
    }

    /** Sends from the peer, then a sentinel, and waits until the sentinel arrives, so that a
        message the bridge drops can be told apart from one still on its way. */
    void deliver (const juce::String& address, const juce::String& text)
    {
        peer.send (address, text);
        flush();
    }

    void deliver (const juce::OSCMessage& message)
    {
        peer.send (message);
        flush();
    }

    // Relies on datagrams from one socket to one loopback port arriving in order. It says nothing
    // about messages sent from other sockets, and it needs the bridge to accept the peer as
    // sender.
    void flush()
    {
        // The running number keeps a late sentinel from ending a later wait: "sentinel 1" cannot
        // stand in for "sentinel 2".
        const auto sentinel = "sentinel " + juce::String (++sentinels);
        peer.send ("/instruments_loaded", sentinel);
        runUntil ([&] { return listener.has ("instruments " + sentinel); });
        // Takes the sentinel's line out again, so that exact comparisons of events see just what
        // the test caused.
        listener.events.removeString ("instruments " + sentinel);
    }

    std::shared_ptr<juce::DatagramSocket> receiveSocket; // the bridge's from its first connect
    int receivePort;
    FakeOscPeer peer;
    RecordingBridgeListener listener;
    std::unique_ptr<OSCBridge> bridge;
    int sentinels = 0;
};
} // namespace testsupport
