#include "backend/PosixSocketOwner.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace SocketOwner
{
namespace
{
constexpr const char* tcpListenState = "0A";

juce::String readTable (const char* path)
{
    // procfs files report a size of 0, so read them to their end rather than by length. Opened
    // close-on-exec, as a child started meanwhile must not get it.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return {};

    std::string text;
    char buffer[16384];

    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append (buffer, (size_t) n);

    ::close (fd);
    return juce::String (text);
}

Ownership ownershipOf (std::initializer_list<const char*> tables, int port, bool listenOnly)
{
    std::vector<uid_t> owners;

    for (auto* table : tables)
    {
        auto found = parseSocketTable (readTable (table), port, listenOnly);
        owners.insert (owners.end(), found.begin(), found.end());
    }

    return classify (owners, ::getuid());
}
} // namespace

std::vector<uid_t> parseSocketTable (const juce::String& tableText, int port, bool listenOnly)
{
    std::vector<uid_t> owners;

    if (port <= 0 || port > 65535)
        return owners;

    juce::StringArray lines;
    lines.addLines (tableText);

    for (auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " \t", {});
        fields.removeEmptyStrings();

        // sl, local_address, rem_address, st, tx:rx, tr:when, retrnsmt, uid, ...
        if (fields.size() < 8 || ! fields[0].endsWithChar (':'))
            continue;

        const auto& local = fields[1];
        const auto colon = local.lastIndexOfChar (':');

        if (colon <= 0)
            continue;

        const auto portHex = local.substring (colon + 1);

        if (portHex.isEmpty() || ! portHex.containsOnly ("0123456789abcdefABCDEF"))
            continue;

        if (portHex.getHexValue32() != port)
            continue;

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

    for (auto uid : owners)
        if (uid != self)
            return Ownership::otherUser;

    return Ownership::sameUser;
}

Ownership udpPortOwnership (int port)
{
    return ownershipOf ({ "/proc/net/udp", "/proc/net/udp6" }, port, false);
}

Ownership tcpListenerOwnership (int port)
{
    return ownershipOf ({ "/proc/net/tcp", "/proc/net/tcp6" }, port, true);
}
} // namespace SocketOwner
