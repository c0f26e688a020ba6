/*
 * Checks how the owner of a local port is found, first on fixed socket tables and then on live
 * sockets. The fixed tables pin down the parsing: port, address, listening state, user and inode.
 * The live tests bind sockets to ports the system picks and ask about this process and a child,
 * which shows the same answers from the running kernel. From the parsed users, classify decides
 * between no owner, this user and another user.
 */
#include "backend/PosixProcess.h"
#include "backend/PosixSocketOwner.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <unistd.h>

namespace
{
// Lines as the kernel writes them: 9000 is 0x2328, 8765 is 0x223D, 9001 is 0x2329.
const char* const udpTable =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "  123: 0100007F:2328 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 4242 2 0000000000000000 0\n"
    "  124: 00000000:2328 00000000:0000 07 00000000:00000000 00:00000000 00000000  1001        0 4243 2 0000000000000000 0\n"
    "  125: 0100007F:2329 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4244 2 0000000000000000 0\n";

// The same port on other addresses: 127.0.0.2, ::1, the IPv6 wildcard and the IPv4-mapped 127.0.0.1.
const char* const otherAddressesTable =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "  126: 0200007F:2328 00000000:0000 07 00000000:00000000 00:00000000 00000000 65534        0 5001 2 0000000000000000 0\n"
    "   7: 00000000000000000000000001000000:2328 00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 00000000 65533        0 5002 2 0000000000000000 0\n"
    "   8: 00000000000000000000000000000000:2328 00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 00000000  1003        0 5003 2 0000000000000000 0\n"
    "   9: 0000000000000000FFFF00000100007F:2328 00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 00000000  1004        0 5004 2 0000000000000000 0\n";

// The state column holds 0A for a listening socket and 01 for an established one. Both rows have
// local port 8765, and 9C40 in the second is the remote port 40000.
const char* const tcp6Table =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:223D 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 77 1\n"
    "   1: 00000000000000000000000001000000:223D 00000000000000000000000001000000:9C40 01 00000000:00000000 00:00000000 00000000  1002        0 78 1\n";
} // namespace

TEST (SocketOwnerTables, FindsTheOwnersOfALocalPort)
{
    using A = SocketOwner::Addresses;
    struct Case
    {
        const char* table;
        int port;
        bool listenOnly;
        A addresses;
        std::vector<uid_t> owners;
    };

    const Case cases[] = {
        { udpTable, 9000, false, A::any, { 1000, 1001 } },
        { udpTable, 9000, false, A::ipv4Loopback, { 1000, 1001 } },
        { udpTable, 9001, false, A::any, { 0 } },
        { udpTable, 8765, false, A::any, {} },
        { udpTable, 0, false, A::any, {} },
        { tcp6Table, 8765, true, A::any, { 1000 } },        // the connected socket is not the listener
        { tcp6Table, 8765, false, A::any, { 1000, 1002 } },
        { tcp6Table, 8765, false, A::ipv4Loopback, {} },    // ::1 is not 127.0.0.1
        { otherAddressesTable, 9000, false, A::any, { 65534, 65533, 1003, 1004 } },
        { otherAddressesTable, 9000, false, A::ipv4Loopback, { 1003, 1004 } },
        { "garbage\n  1: nothing here\n", 9000, false, A::any, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.port) + (c.listenOnly ? " listen" : "")
                      + (c.addresses == A::ipv4Loopback ? " 127.0.0.1" : ""));
        // The owners come back in the order of the rows, which this comparison relies on.
        EXPECT_EQ (SocketOwner::parseSocketTable (c.table, c.port, c.listenOnly, c.addresses), c.owners);
    }
}

// One foreign user among the owners is enough for otherUser; sameUser needs every owner to match.
TEST (SocketOwnerTables, ClassifiesOwnership)
{
    using O = SocketOwner::Ownership;
    EXPECT_EQ (SocketOwner::classify ({}, 1000), O::none);
    EXPECT_EQ (SocketOwner::classify ({ 1000, 1000 }, 1000), O::sameUser);
    EXPECT_EQ (SocketOwner::classify ({ 1000, 1001 }, 1000), O::otherUser);
}

TEST (SocketOwnerTables, SeesThisProcessAsTheOwnerOfItsOwnSockets)
{
    // Port 0 lets the system choose a free port, so the test can't collide with a running service;
    // the real number is read back afterwards.
    juce::DatagramSocket udp;
    ASSERT_TRUE (udp.bindToPort (0, "127.0.0.1"));
    EXPECT_EQ (SocketOwner::udpPortOwnership (udp.getBoundPort()), SocketOwner::Ownership::sameUser);

    juce::StreamingSocket tcp;
    ASSERT_TRUE (tcp.createListener (0, "127.0.0.1"));
    EXPECT_EQ (SocketOwner::tcpListenerOwnership (tcp.getBoundPort()), SocketOwner::Ownership::sameUser);
}

TEST (SocketOwnerTables, TellsWhetherAProcessHoldsTheSocketOnAPort)
{
    // The inode is what links a table row to a process, as the table itself names just the user.
    EXPECT_EQ (SocketOwner::parseSocketInodes (udpTable, 9000), (std::vector<juce::uint64> { 4242, 4243 }));
    EXPECT_EQ (SocketOwner::parseSocketInodes (udpTable, 8765), std::vector<juce::uint64>());
    EXPECT_EQ (SocketOwner::parseSocketInodes (otherAddressesTable, 9000, SocketOwner::Addresses::ipv4Loopback),
               (std::vector<juce::uint64> { 5003, 5004 }));

    juce::DatagramSocket udp;
    ASSERT_TRUE (udp.bindToPort (0, "127.0.0.1"));
    const int port = udp.getBoundPort();

    int error = 0;
    // The child starts after the socket is bound. If it kept an inherited copy of the descriptor,
    // it would count as a holder and the checks below would fail.
    auto other = PosixProcess::start ({ "sleep", { "30" }, {}, {} }, error);
    ASSERT_NE (other, nullptr) << error;

    using P = SocketOwner::ProcessSocket;
    EXPECT_EQ (SocketOwner::udpPortHeldBy (port, ::getpid()), P::held);
    EXPECT_EQ (SocketOwner::udpPortHeldBy (port, other->getPid()), P::notHeld);
    // With a socket on the port, a pid that names no holder gives notHeld; noSocket is kept for a
    // port without one.
    EXPECT_EQ (SocketOwner::udpPortHeldBy (port, 0), P::notHeld);
    EXPECT_EQ (SocketOwner::udpPortHolders (port), std::vector<pid_t> { ::getpid() }) << "the other process holds none";

    // Once the socket is closed the answer changes to noSocket, even for the process that held it.
    udp.shutdown();
    EXPECT_EQ (SocketOwner::udpPortHeldBy (port, ::getpid()), P::noSocket);
    EXPECT_TRUE (SocketOwner::udpPortHolders (port).empty());
    // Ends the child now, as it would otherwise sleep on for the rest of its 30 seconds.
    other->terminateGroup (1000, 500);
}
