#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport
{
/** A port on the loopback interface that nothing holds right now (found by binding port 0). Let go
    at once, so another program may take it before the test uses it: for a port nothing listens on.
    A port something must listen on is held from the start: see boundUdpSocket. */
int freeUdpPort();

/** A loopback socket bound to a port the system chose (or to the given one; null when that is
    taken), without address reuse, held until the code under test takes it over
    (OSCBridge::adoptReceiveSocket), so no program beside can take its port. */
std::shared_ptr<juce::DatagramSocket> boundUdpSocket (int port = 0);

/** The port of a boundUdpSocket kept in this process until takeHeldUdpSocket hands it on: for a
    port the window's bridge will listen on (standInBackend gives the window the socket). */
int heldUdpPort();
/** The socket heldUdpPort keeps for the port, once; null for any other port. */
std::shared_ptr<juce::DatagramSocket> takeHeldUdpSocket (int port);

/** A free loopback port below the system's range of ports handed out on demand, so that no socket
    bound elsewhere to port 0 is given it: a server that ends and starts again finds it still free.
    `binds` tries to take a port and lets it go; `fallback` is asked when no try succeeds. The port is
    claimed among this user's test processes until this one ends, so no test beside chooses it too. */
int freePortKeptFree (const std::function<bool (int)>& binds, const std::function<int()>& fallback,
                      juce::Random random = {});
int freeUdpPortKeptFree();

/** A stand-in backend for OSC bridge tests: listens on a free loopback port, records what it
    receives and answers from the message thread, from that same port. */
class FakeOscPeer : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
public:
    /** replyPort is where the bridge listens. */
    explicit FakeOscPeer (int replyPort);
    ~FakeOscPeer() override;

    int getPort() const noexcept { return port; }

    /** Answer "/ping" with "/pong" (on by default). */
    bool answerPings = true;

    /** Called for every message after it is recorded. */
    std::function<void (const juce::OSCMessage&)> onMessage;

    bool send (const juce::String& address, const juce::String& text);
    bool send (const juce::OSCMessage& message);
    bool send (const juce::OSCBundle& bundle);
    /** Sends bytes as one datagram from the peer's port, whatever they hold. */
    bool sendRaw (const void* data, size_t size);

    int countOf (const juce::String& address) const;
    /** The first argument of the last message to the address, or empty. */
    juce::String lastTextOf (const juce::String& address) const;
    const std::vector<juce::OSCMessage>& getReceived() const noexcept { return received; }

private:
    void oscMessageReceived (const juce::OSCMessage& message) override;

    juce::DatagramSocket socket { false };
    juce::OSCReceiver receiver { "fake osc peer" };
    juce::OSCSender sender;
    int port = -1;
    int replyPort;
    std::vector<juce::OSCMessage> received;
};
} // namespace testsupport
