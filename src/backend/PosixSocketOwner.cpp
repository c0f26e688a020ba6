/*
 * Finds out who holds a local port from the Linux socket tables under /proc/net. One path collects
 * the user ids of the matching rows and classifies them against the current user; the other
 * collects socket inodes and looks for them among the open descriptors in /proc/<pid>/fd. Both
 * filter rows through rowOnPort. The answers are snapshots: a socket may open or close right after
 * the read.
 */
#include "backend/PosixSocketOwner.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace SocketOwner
{
namespace
{
// The code for LISTEN in the st column of the tcp tables.
constexpr const char* tcpListenState = "0A";

// Returns empty text when the file cannot be opened, which callers then see as a table without
// rows.
juce::String readTable (const char* path)
{
    // procfs files report a size of 0, so read them to their end rather than by length. Opened
    // close-on-exec, as a child started meanwhile must not get it.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return {};

    std::string text;
    char buffer[16384];

    // Goes on after data or an interrupted read; end of file or another error ends the loop and
    // keeps what was read.
    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append (buffer, (size_t) n);

    ::close (fd);
    return juce::String (text);
}

// Gathers the owners from all the tables before classifying, so another user's socket in the IPv6
// table counts even when the IPv4 one shows only ours.
Ownership ownershipOf (std::initializer_list<const char*> tables, int port, bool listenOnly, Addresses addresses)
{
    std::vector<uid_t> owners;

    for (auto* table : tables)
    {
        auto found = parseSocketTable (readTable (table), port, listenOnly, addresses);
        owners.insert (owners.end(), found.begin(), found.end());
    }

    return classify (owners, ::getuid());
}

/** Whether a row's local address (as the table writes it) can be 127.0.0.1: that address, the IPv4
    wildcard, the IPv6 wildcard or the IPv4-mapped 127.0.0.1. */
bool canBeIpv4Loopback (const juce::String& addressHex)
{
    for (auto* form : { "0100007F", "00000000", "00000000000000000000000000000000", "0000000000000000FFFF00000100007F" })
        if (addressHex.equalsIgnoreCase (form))
            return true;

    return false;
}

/** Splits a table row; empty when the row is no socket line or its local port is not this one. */
juce::StringArray rowOnPort (const juce::String& line, int port, Addresses addresses)
{
    juce::StringArray fields;
    fields.addTokens (line, " \t", {});
    // Columns are padded with runs of spaces, which would otherwise give empty fields and shift
    // the indexes.
    fields.removeEmptyStrings();

    // sl, local_address, rem_address, st, tx:rx, tr:when, retrnsmt, uid, timeout, inode, ...
    if (fields.size() < 8 || ! fields[0].endsWithChar (':'))
        return {};

    const auto& local = fields[1];
    const auto colon = local.lastIndexOfChar (':');

    if (colon <= 0)
        return {};

    const auto portHex = local.substring (colon + 1);

    // The port is in hex: "0100007F:1F90" matches port 8080.
    if (portHex.isEmpty() || ! portHex.containsOnly ("0123456789abcdefABCDEF") || portHex.getHexValue32() != port)
        return {};

    if (addresses == Addresses::ipv4Loopback && ! canBeIpv4Loopback (local.substring (0, colon)))
        return {};

    return fields;
}

// Looks for a descriptor of the process that links to one of the sockets. False also covers a
// process that has ended or whose descriptors may not be read.
bool processHoldsAnyOf (pid_t pid, const std::vector<juce::uint64>& inodes)
{
    const auto folder = "/proc/" + std::to_string ((long long) pid) + "/fd";
    auto* dir = ::opendir (folder.c_str());

    if (dir == nullptr)
        return false;

    bool held = false;

    while (auto* entry = ::readdir (dir))
    {
        // readlink writes no terminator, so the length it returns is used below. A longer target
        // is cut, which does no harm as socket links are short.
        char target[64] = {};
        const auto path = folder + "/" + entry->d_name;
        const auto n = ::readlink (path.c_str(), target, sizeof (target) - 1);

        // The "." and ".." entries are not links and end up here, as does a descriptor closed
        // since it was listed.
        if (n <= 0)
            continue;

        const juce::String link (target, (size_t) n);

        if (! link.startsWith ("socket:["))
            continue;

        // The number parse stops at the closing bracket: "socket:[12345]" gives 12345.
        const auto inode = (juce::uint64) link.fromFirstOccurrenceOf ("[", false, false).getLargeIntValue();

        if (std::find (inodes.begin(), inodes.end(), inode) != inodes.end())
        {
            held = true;
            break;
        }
    }

    ::closedir (dir);
    return held;
}
} // namespace

std::vector<uid_t> parseSocketTable (const juce::String& tableText, int port, bool listenOnly, Addresses addresses)
{
    std::vector<uid_t> owners;

    if (port <= 0 || port > 65535)
        return owners;

    juce::StringArray lines;
    lines.addLines (tableText);

    for (auto& line : lines)
    {
        const auto fields = rowOnPort (line, port, addresses);

        if (fields.isEmpty())
            continue;

        // Fields 3 and 7 exist, since rowOnPort returns either nothing or at least 8 fields.
        if (listenOnly && ! fields[3].equalsIgnoreCase (tcpListenState))
            continue;

        if (! fields[7].containsOnly ("0123456789"))
            continue;

        owners.push_back ((uid_t) fields[7].getLargeIntValue());
    }

    return owners;
}

Ownership classify (const std::vector<uid_t>& owners, uid_t self)
{
    if (owners.empty())
        return Ownership::none;

    // One foreign owner decides the result, even when the current user also has a socket on the
    // port.
    for (auto uid : owners)
        if (uid != self)
            return Ownership::otherUser;

    return Ownership::sameUser;
}

std::vector<juce::uint64> parseSocketInodes (const juce::String& tableText, int port, Addresses addresses)
{
    std::vector<juce::uint64> inodes;

    if (port <= 0 || port > 65535)
        return inodes;

    juce::StringArray lines;
    lines.addLines (tableText);

    for (auto& line : lines)
    {
        const auto fields = rowOnPort (line, port, addresses);

        // The inode is the tenth field, beyond the 8 that rowOnPort ensures, hence the size check.
        // An inode of 0 identifies no particular socket.
        if (fields.size() >= 10 && fields[9].containsOnly ("0123456789") && fields[9] != "0")
            inodes.push_back ((juce::uint64) fields[9].getLargeIntValue());
    }

    return inodes;
}

namespace
{
// Reads both tables because an IPv6 wildcard socket can also receive IPv4 datagrams.
std::vector<juce::uint64> udpLoopbackInodes (int port)
{
    std::vector<juce::uint64> inodes;

    for (auto* table : { "/proc/net/udp", "/proc/net/udp6" })
    {
        auto found = parseSocketInodes (readTable (table), port, Addresses::ipv4Loopback);
        inodes.insert (inodes.end(), found.begin(), found.end());
    }

    return inodes;
}
} // namespace

ProcessSocket udpPortHeldBy (int port, pid_t pid)
{
    const auto inodes = udpLoopbackInodes (port);

    if (inodes.empty())
        return ProcessSocket::noSocket;

    // notHeld means the port has a socket that could not be tied to this process, which includes a
    // pid of 0 or less and unreadable descriptors.
    return pid > 0 && processHoldsAnyOf (pid, inodes) ? ProcessSocket::held : ProcessSocket::notHeld;
}

std::vector<pid_t> udpPortHolders (int port)
{
    std::vector<pid_t> holders;
    const auto inodes = udpLoopbackInodes (port);

    // Spares the walk over every process when no socket matches.
    if (inodes.empty())
        return holders;

    auto* dir = ::opendir ("/proc");

    if (dir == nullptr)
        return holders;

    while (auto* entry = ::readdir (dir))
    {
        const juce::String name (entry->d_name);

        // Process folders are the ones with all-digit names. Processes whose descriptors cannot be
        // read are left out, so an empty result does not prove the port free.
        if (name.isNotEmpty() && name.containsOnly ("0123456789") && processHoldsAnyOf ((pid_t) name.getIntValue(), inodes))
            holders.push_back ((pid_t) name.getIntValue());
    }

    ::closedir (dir);
    return holders;
}

Ownership udpPortOwnership (int port)
{
    // The backend's datagrams come from 127.0.0.1 and ours go there: a socket of the port on another
    // address is neither its sender nor its receiver.
    return ownershipOf ({ "/proc/net/udp", "/proc/net/udp6" }, port, false, Addresses::ipv4Loopback);
}

Ownership tcpListenerOwnership (int port)
{
    // Only listening rows count, so connections on the same port are ignored. Unlike the UDP
    // check, a listener on any address matches.
    return ownershipOf ({ "/proc/net/tcp", "/proc/net/tcp6" }, port, true, Addresses::any);
}
} // namespace SocketOwner
