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

/** uids of the sockets in one table text whose local port is the given one; with listenOnly only
    TCP sockets in the LISTEN state count. */
std::vector<uid_t> parseSocketTable (const juce::String& tableText, int port, bool listenOnly);

Ownership classify (const std::vector<uid_t>& owners, uid_t self);

/** Socket inodes in one table text whose local port is the given one. */
std::vector<juce::uint64> parseSocketInodes (const juce::String& tableText, int port);

enum class ProcessSocket
{
    held,         // a socket on the port is among the process's open descriptors
    notHeld,      // the port has sockets, none of them the process's (or the process is gone)
    noSocket      // no socket on the port, or the tables cannot be read
};

/** Whether the process holds a UDP socket on the local port: its inode among /proc/<pid>/fd. */
ProcessSocket udpPortHeldBy (int port, pid_t pid);

Ownership udpPortOwnership (int port);
Ownership tcpListenerOwnership (int port);
} // namespace SocketOwner
