#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

/** Who holds a local port, read from the kernel's socket tables (/proc/net/udp, /proc/net/tcp and
    their IPv6 twins). Used before the application trusts a server it did not start. */
namespace SocketOwner
{
enum class Ownership
{
    none,       // no socket on the port, or the tables cannot be read
    sameUser,   // every socket on the port belongs to this process's user
    otherUser   // at least one socket on the port belongs to someone else
};

/** Which local addresses of a table's rows count. */
enum class Addresses
{
    any,
    /** Only sockets that can send from or receive at 127.0.0.1: bound there or to every address
        (IPv4, or IPv6 when that may be dual-stack). A socket on ::1 or 127.0.0.2 with the same port
        is another socket, whoever holds it. */
    ipv4Loopback
};

/** uids of the sockets in one table text whose local port is the given one; with listenOnly only
    TCP sockets in the LISTEN state count. */
std::vector<uid_t> parseSocketTable (const juce::String& tableText, int port, bool listenOnly,
                                     Addresses addresses = Addresses::any);

Ownership classify (const std::vector<uid_t>& owners, uid_t self);

/** Socket inodes in one table text whose local port is the given one. */
std::vector<juce::uint64> parseSocketInodes (const juce::String& tableText, int port,
                                            Addresses addresses = Addresses::any);

enum class ProcessSocket
{
    held,         // a socket on the port is among the process's open descriptors
    notHeld,      // the port has sockets, none of them the process's (or the process is gone)
    noSocket      // no socket on the port, or the tables cannot be read
};

/** Whether the process holds a UDP socket on 127.0.0.1 (or every address) at the port: its inode
    among /proc/<pid>/fd. */
ProcessSocket udpPortHeldBy (int port, pid_t pid);

/** The processes of this user that hold a UDP socket on 127.0.0.1 (or every address) at the port;
    another user's processes cannot be looked into and are not listed. */
std::vector<pid_t> udpPortHolders (int port);

/** Owners of the UDP sockets that can be 127.0.0.1 at the port. */
Ownership udpPortOwnership (int port);
Ownership tcpListenerOwnership (int port);
} // namespace SocketOwner
