/*
 * Looks into processes through Linux's /proc: finds a child by parent and command line, tells
 * whether it has ended, and lists what its descriptors point at. InheritanceBait opens descriptors
 * in this process and remembers their targets, which heldBy then looks for in another process. A
 * process may vanish between two reads, so an unreadable entry gives empty text or is left out.
 */
#include "support/ChildProcessProbe.h"

#include "util/ChildSpawn.h"

#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{
juce::String procText (int pid, const char* entry)
{
    const auto path = "/proc/" + std::to_string (pid) + "/" + entry;
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return {};

    std::string text;
    char buffer[4096];

    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) n);

    ::close (fd);
    // The arguments in cmdline are separated by NULs, and the string would end at the first one;
    // with spaces a search can also span several arguments.
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String (text);
}

int childOf (int parentPid, const juce::String& commandLinePart)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (! name.containsOnly ("0123456789"))
            continue;

        const auto pid = name.getIntValue();
        // The command name stands in parentheses and may itself hold spaces or brackets, so the
        // split starts after the last one: "42 (a (b) c) S 7 42" gives "S", "7", "42", and the
        // parent is 7. A vanished process gives no fields and fails the size check below.
        const auto fields = juce::StringArray::fromTokens (
            procText (pid, "stat").fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        // After the command name: the state, then the parent's pid.
        if (fields.size() > 1 && fields[1].getIntValue() == parentPid
            && procText (pid, "cmdline").contains (commandLinePart))
            return pid;
    }

    return -1;
}

int waitForChildOf (int parentPid, const juce::String& commandLinePart, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        // Looks before checking the clock, so a timeout of 0 still makes one attempt.
        if (const auto pid = childOf (parentPid, commandLinePart); pid > 0)
            return pid;

        if (juce::Time::getMillisecondCounter() >= end)
            return -1;

        juce::Thread::sleep (20);
    }
}

std::map<int, juce::String> descriptorTargets (int pid)
{
    std::map<int, juce::String> targets;

    for (const auto fd : util::openDescriptorsOf (pid))
    {
        const auto link = "/proc/" + std::to_string (pid) + "/fd/" + std::to_string (fd);
        char buffer[4096];
        const auto n = ::readlink (link.c_str(), buffer, sizeof (buffer) - 1);

        // readlink adds no terminator, so the length goes along with the buffer. A descriptor
        // closed since it was listed fails here and is left out.
        if (n >= 0)
            targets[fd] = juce::String::fromUTF8 (buffer, (int) n);
    }

    return targets;
}

bool processEnded (int pid)
{
    const auto stat = procText (pid, "stat");
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWith ("Z");
}

InheritanceBait::InheritanceBait (const juce::File& folder)
{
    socket = ::socket (AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, which lets the system pick a free one.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address));

    const auto path = folder.getChildFile ("bait.txt").getFullPathName();
    file = ::open (path.toRawUTF8(), O_RDWR | O_CREAT, 0600);
    [[maybe_unused]] const auto piped = ::pipe (pipeEnds);

    // Reads the targets back the same way heldBy does, so the texts compare equal. Both pipe ends
    // show the same "pipe:[n]" and are added twice, which keeps the count at four when all opened.
    for (const auto& [fd, target] : descriptorTargets ((int) ::getpid()))
        if (fd == socket || fd == file || fd == pipeEnds[0] || fd == pipeEnds[1])
            targets.add (target);
}

InheritanceBait::~InheritanceBait()
{
    for (const auto fd : { socket, file, pipeEnds[0], pipeEnds[1] })
        if (fd >= 0)
            ::close (fd);
}

juce::String InheritanceBait::heldBy (int pid) const
{
    juce::StringArray held;

    // Matches by target, not by number, as a descriptor may have another number in the other
    // process. For the bait file the target is its path, so a process that opened that file itself
    // matches too.
    for (const auto& [fd, target] : descriptorTargets (pid))
        if (targets.contains (target))
            held.add (juce::String (fd) + " -> " + target);

    return held.joinIntoString (", ");
}
} // namespace testsupport
