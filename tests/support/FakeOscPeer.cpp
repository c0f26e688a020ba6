#include "support/FakeOscPeer.h"

#include "util/ChildSpawn.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
/** Claims the port among this user's test processes until this process ends (the kernel drops the
    lock with it, a crash included): a test beside that chooses here passes over it, even while the
    port itself lies unbound between a probe and the server's bind, or between its restarts. False
    when another test holds it; true without a claim when the claims folder is not safely ours. */
bool claimAmongTests (int port)
{
    static std::mutex lock;
    static std::vector<int> claims;
    const std::lock_guard<std::mutex> guard (lock);

    const auto folder = "/tmp/orvane-test-ports-" + std::to_string (::getuid());
    struct stat info {};

    if (::mkdir (folder.c_str(), 0700) != 0 && errno != EEXIST)
        return true;

    if (::lstat (folder.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0077) != 0)
        return true;

    const auto file = folder + "/" + std::to_string (port);
    const int fd = ::open (file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
        return true;

    // A lock of its own open file: a second claim of the same port from this process fails too.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    claims.push_back (fd);
    return true;
}
} // namespace

int freePortKeptFree (const std::function<bool (int)>& binds, const std::function<int()>& fallback, juce::Random random)
{
    // Linux hands out 32768 and above for port 0; each try starts at a random place below it.
    for (int attempt = 0; attempt < 200; ++attempt)
        if (const int port = 20000 + random.nextInt (12000); claimAmongTests (port) && binds (port))
            return port;

    return fallback();
}

int freeUdpPortKeptFree()
{
    return freePortKeptFree ([] (int port)
                             {
                                 juce::DatagramSocket probe (false);
                                 probe.setEnablePortReuse (false);
                                 return probe.bindToPort (port, "127.0.0.1");
                             },
                             freeUdpPort);
}

std::shared_ptr<juce::DatagramSocket> boundUdpSocket (int port)
{
    auto socket = std::make_shared<juce::DatagramSocket> (false);
    socket->setEnablePortReuse (false);
    // No child started meanwhile (a stand-in) may keep a copy that holds the port after the bridge closes it.
    util::setCloseOnExec (socket->getRawSocketHandle());

    // A given port may be taken already; the caller then binds it later as it would have.
    if (! socket->bindToPort (port, "127.0.0.1"))
        return port == 0 ? socket : nullptr;

    return socket;
}

namespace
{
struct HeldUdpSockets
{
    std::mutex lock;
    std::map<int, std::shared_ptr<juce::DatagramSocket>> byPort;
};

HeldUdpSockets& heldUdpSockets()
{
    static HeldUdpSockets held;
    return held;
}
} // namespace

int heldUdpPort()
{
    auto socket = boundUdpSocket();
    const int port = socket->getBoundPort();
    auto& held = heldUdpSockets();
    const std::lock_guard<std::mutex> guard (held.lock);
    held.byPort[port] = std::move (socket);
    return port;
}

std::shared_ptr<juce::DatagramSocket> takeHeldUdpSocket (int port)
{
    auto& held = heldUdpSockets();
    const std::lock_guard<std::mutex> guard (held.lock);
    const auto found = held.byPort.find (port);

    if (found == held.byPort.end())
        return nullptr;

    auto socket = std::move (found->second);
    held.byPort.erase (found);
    return socket;
}

int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

FakeOscPeer::FakeOscPeer (int replyPortToUse) : replyPort (replyPortToUse)
{
    socket.setEnablePortReuse (false);

    if (socket.bindToPort (0, "127.0.0.1"))
        port = socket.getBoundPort();

    // Replies leave from the port the bridge sends to, as the backend's do: the bridge hears no other.
    receiver.addListener (this);
    receiver.connectToSocket (socket);
    sender.connectToSocket (socket, "127.0.0.1", replyPort);
}

FakeOscPeer::~FakeOscPeer()
{
    socket.shutdown();
    receiver.disconnect();
    receiver.removeListener (this);
}

bool FakeOscPeer::send (const juce::String& address, const juce::String& text)
{
    return sender.send (juce::OSCMessage (juce::OSCAddressPattern (address), text));
}

bool FakeOscPeer::send (const juce::OSCMessage& message)
{
    return sender.send (message);
}

bool FakeOscPeer::send (const juce::OSCBundle& bundle)
{
    return sender.send (bundle);
}

bool FakeOscPeer::sendRaw (const void* data, size_t size)
{
    return size <= 65507 && socket.write ("127.0.0.1", replyPort, data, (int) size) == (int) size;
}

int FakeOscPeer::countOf (const juce::String& address) const
{
    int n = 0;

    for (auto& m : received)
        if (m.getAddressPattern().toString() == address)
            ++n;

    return n;
}

juce::String FakeOscPeer::lastTextOf (const juce::String& address) const
{
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->getAddressPattern().toString() == address)
            return (it->size() > 0 && (*it)[0].isString()) ? (*it)[0].getString() : juce::String();

    return {};
}

void FakeOscPeer::oscMessageReceived (const juce::OSCMessage& message)
{
    received.push_back (message);

    if (answerPings && message.getAddressPattern().toString() == "/ping")
        send ("/pong", "{}");

    if (onMessage)
        onMessage (message);
}
} // namespace testsupport
