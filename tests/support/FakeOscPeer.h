#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport
{
/** A port on the loopback interface that nothing holds right now (found by binding port 0). */
int freeUdpPort();

/** A free loopback port below the system's range of ports handed out on demand, so that no socket
    bound elsewhere to port 0 is given it: a server that ends and starts again finds it still free.
    `binds` tries to take a port and lets it go; `fallback` is asked when no try succeeds. */
int freePortKeptFree (const std::function<bool (int)>& binds, const std::function<int()>& fallback);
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
