#include "backend/OSCBridge.h"

#include <benchmark/benchmark.h>

namespace
{
int freePort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// Answers every "/genres" with "/genres_loaded" from the message thread, like a fast backend, from
// the port it listens on.
struct EchoPeer : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
    explicit EchoPeer (int replyPort)
    {
        socket.setEnablePortReuse (false);
        socket.bindToPort (0, "127.0.0.1");
        port = socket.getBoundPort();
        receiver.addListener (this);
        receiver.connectToSocket (socket);
        // Replies leave from the port the bridge sends to: it takes datagrams from that port only.
        sender.connectToSocket (socket, "127.0.0.1", replyPort);
    }

    ~EchoPeer() override
    {
        socket.shutdown();
        receiver.disconnect();
        receiver.removeListener (this);
    }

    void oscMessageReceived (const juce::OSCMessage& m) override
    {
        const auto address = m.getAddressPattern().toString();

        if (address == "/ping")
            sender.send ("/pong", juce::String ("{}"));
        else if (address == "/genres")
            sender.send ("/genres_loaded", juce::String (R"({"genres": []})"));
    }

    juce::DatagramSocket socket { false };
    juce::OSCReceiver receiver { "echo peer" };
    juce::OSCSender sender;
    int port = -1;
};

struct ReplyCounter : OSCBridge::Listener
{
    void genresReceived (const juce::String&) override { ++replies; }
    int replies = 0;
};
} // namespace

// One request out and its reply decoded and delivered on the message thread, over loopback UDP.
static void BM_OSCBridgeRequestReplyRoundTrip (benchmark::State& state)
{
    const auto receivePort = freePort();
    EchoPeer peer (receivePort);
    OSCBridge bridge (receivePort, peer.port, "127.0.0.1");
    ReplyCounter counter;
    bridge.addListener (&counter);
    auto* mm = juce::MessageManager::getInstance();

    if (! bridge.connect())
    {
        state.SkipWithError ("could not open the sockets");
        return;
    }

    for (auto _ : state)
    {
        const auto expected = counter.replies + 1;
        bridge.requestGenres();

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;

        while (counter.replies < expected && juce::Time::getMillisecondCounterHiRes() < deadline)
            mm->runDispatchLoopUntil (1);

        if (counter.replies < expected)
        {
            state.SkipWithError ("no reply within 2 s");
            break;
        }
    }

    bridge.removeListener (&counter);
}

BENCHMARK (BM_OSCBridgeRequestReplyRoundTrip)->Unit (benchmark::kMicrosecond)->UseRealTime();
