/*
 * Moves OSC messages from a UDP socket to the message thread. start() stores the socket and
 * launches run(), which waits for a datagram, checks its sender, decodes it and posts one Delivery
 * per message; handleMessage() then hands each to onMessage. The socket pointer is set before the
 * thread starts and cleared after the wait for its end, because run() uses it without a check.
 */
#include "backend/OscDatagramReceiver.h"

#include "backend/OscPacket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace
{
// One IPv4 UDP datagram carries at most 65507 bytes.
constexpr size_t receiveBufferBytes = 65535;
// Bounds how long run() can go without looking at the exit flag.
constexpr int waitMs = 100;
} // namespace

struct OscDatagramReceiver::Delivery : public juce::Message
{
    explicit Delivery (juce::OSCMessage m) : message (std::move (m)) {}
    juce::OSCMessage message;
};

OscDatagramReceiver::OscDatagramReceiver (const juce::String& threadName) : juce::Thread (threadName)
{
}

OscDatagramReceiver::~OscDatagramReceiver()
{
    stop();
}

void OscDatagramReceiver::start (juce::DatagramSocket& socketToRead)
{
    stop();
    socket = &socketToRead;
    startThread();
}

void OscDatagramReceiver::stop()
{
    // A null socket means not started, so repeated calls do nothing.
    if (socket == nullptr)
        return;

    signalThreadShouldExit();
    waitForThreadToExit (10000);
    socket = nullptr;
}

void OscDatagramReceiver::run()
{
    std::vector<uint8_t> buffer (receiveBufferBytes);

    while (! threadShouldExit())
    {
        const int ready = socket->waitUntilReady (true, waitMs);

        if (ready < 0 || threadShouldExit())
            return;

        if (ready == 0)
            continue;

        sockaddr_in from {};
        socklen_t fromLength = sizeof (from);
        // MSG_DONTWAIT keeps the thread from blocking here, out of reach of stop(), if the
        // datagram reported as ready is gone by now.
        const auto received = ::recvfrom (socket->getRawSocketHandle(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*> (&from), &fromLength);

        if (received < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;

            return; // the socket is gone; the owner's watchdog notices the silence
        }

        const bool fromIPv4 = fromLength >= (socklen_t) sizeof (from) && from.sin_family == AF_INET;
        // IPAddress takes the number in host order, hence ntohl. When the address is not IPv4 the
        // value goes unused.
        const juce::IPAddress sender ((juce::uint32) ntohl (from.sin_addr.s_addr));

        if (! fromIPv4 || (acceptsSender && ! acceptsSender (sender, (int) ntohs (from.sin_port))))
        {
            ++refusedSenders;
            continue;
        }

        // A datagram of zero bytes also gets here; the decoder refuses it, so it counts as
        // malformed.
        auto packet = decodeOscPacket (buffer.data(), (size_t) received);

        if (packet.error.isNotEmpty())
        {
            ++malformed;
            continue;
        }

        // postMessage takes ownership of the Delivery.
        for (auto& message : packet.messages)
            postMessage (new Delivery (std::move (message)));
    }
}

void OscDatagramReceiver::handleMessage (const juce::Message& message)
{
    if (auto* delivery = dynamic_cast<const Delivery*> (&message))
        if (onMessage)
            onMessage (delivery->message);
}
