/*
 * Passes the command line of a later start to the instance already running, over a Unix domain
 * socket in a folder private to the user. Sending and listening share the same checks of the
 * folder, the socket path and the user at the other end. A message is plain bytes up to the end of
 * the stream, with no length prefix and no reply. A background thread accepts and reads, while the
 * handler is called on the message thread. The destructor joins that thread before it closes the
 * descriptors the thread polls.
 */
#include "app/SingleInstance.h"

#include "util/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr size_t maxMessageBytes = 64 * 1024;
// Keep this a multiple of 1000: connectTo turns it into whole seconds, so 1500 would become 1 s
// and 500 would become 0, which the socket option takes as no limit.
constexpr int peerTimeoutMs = 1000;

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;

    // A path as long as sun_path is refused too, which leaves room for the terminating zero that
    // the cleared struct supplies.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::copy (path.begin(), path.end(), address.sun_path);
    return true;
}

// The kernel supplies these credentials, so the other end cannot choose what it reports. A failed
// query counts as another user.
bool peerIsThisUser (int fd)
{
    ucred credentials{};
    socklen_t length = sizeof (credentials);

    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::geteuid();
}

enum class SocketPath
{
    missing,
    ownSocket,
    foreign
};

SocketPath inspectSocketPath (const juce::File& socketFile, unsigned long* inode = nullptr)
{
    struct stat info
    {
    };

    // lstat does not follow links, so a symbolic link at this path is seen as a link and counts as
    // foreign. An error other than a missing entry is foreign as well, which keeps callers from
    // unlinking or binding there.
    if (::lstat (socketFile.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? SocketPath::missing : SocketPath::foreign;

    if (!S_ISSOCK (info.st_mode) || info.st_uid != ::geteuid())
        return SocketPath::foreign;

    if (inode != nullptr)
        *inode = (unsigned long) info.st_ino;

    return SocketPath::ownSocket;
}

/** A connected socket to the listener at the address, or -1. */
int connectTo (const sockaddr_un& address)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    // A listener whose backlog is full must not hold a new start for long.
    timeval timeout{ peerTimeoutMs / 1000, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

/** Reads until the peer closes, the limit is reached or the peer stalls. */
std::string readMessage (int fd)
{
    std::string message;
    char buffer[4096];

    while (message.size() < maxMessageBytes)
    {
        pollfd entry{ fd, POLLIN, 0 };

        if (::poll (&entry, 1, peerTimeoutMs) <= 0)
            break;

        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got <= 0)
            break;

        message.append (buffer, (size_t) got);
    }

    // The loop tests the size before it reads, so the last read can overshoot: 65535 bytes plus a
    // full buffer of 4096 gives 69631, cut back here to 65536.
    if (message.size() > maxMessageBytes)
        message.resize (maxMessageBytes);

    return message;
}
} // namespace

//==============================================================================
SingleInstance::SingleInstance (const juce::File& folderToUse)
    : folder (folderToUse)
{
}

SingleInstance::~SingleInstance()
{
    // Callbacks already posted to the message thread hold only a weak pointer, so once this is
    // gone they do nothing.
    handler.reset();

    if (listener.joinable())
    {
        // The thread polls without a timeout; this byte makes the pipe readable and ends its loop,
        // without which the join could wait forever.
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (wakeFds[1], &wake, 1);
        listener.join();
    }

    if (listenFd >= 0)
    {
        unsigned long inode = 0;

        // Only remove the socket when it is still the one this instance made.
        if (inspectSocketPath (getSocketFile(), &inode) == SocketPath::ownSocket && inode == socketInode)
            ::unlink (getSocketFile().getFullPathName().toRawUTF8());

        ::close (listenFd);
    }

    for (auto fd : wakeFds)
        if (fd >= 0)
            ::close (fd);
}

juce::File SingleInstance::getDefaultFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    // Relative values are ignored here and below. With neither variable usable the folder is
    // .cache/orvane-instance in the user's home.
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("orvane");

    auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    if (cache.isEmpty() || !juce::File::isAbsolutePath (cache))
        cache = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getChildFile (".cache")
                    .getFullPathName();

    return juce::File (cache).getChildFile ("orvane-instance");
}

// Returns an empty string when the folder can be used, otherwise the error text.
juce::String SingleInstance::preparePrivateFolder (bool createWhenMissing) const
{
    const auto path = folder.getFullPathName();
    struct stat info
    {
    };

    if (::lstat (path.toRawUTF8(), &info) != 0)
    {
        if (errno != ENOENT || !createWhenMissing)
            return "Instance folder is not available: " + path;

        folder.getParentDirectory().createDirectory();

        // The folder is created with its final mode, so it is never open to others in between. The
        // second lstat fills info for the checks below, which a new folder must pass too.
        if (::mkdir (path.toRawUTF8(), 0700) != 0 || ::lstat (path.toRawUTF8(), &info) != 0)
            return "Unable to create instance folder: " + path;
    }

    // Any permission bit for group or others fails: 0755 & 077 leaves 055, while 0700 leaves 0.
    if (!S_ISDIR (info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return "Instance folder is not private to this user: " + path;

    return {};
}

bool SingleInstance::sendToRunningInstance (const juce::String& commandLine)
{
    sockaddr_un address;

    // False means that looking for a running instance never creates the folder. The address is
    // filled in only if the first two checks pass.
    if (preparePrivateFolder (false).isNotEmpty()
        || inspectSocketPath (getSocketFile()) != SocketPath::ownSocket
        || !makeAddress (getSocketFile(), address))
        return false;

    const int fd = connectTo (address);
    if (fd < 0)
        return false;

    // Checked before anything is written, so the command line goes only to a process of the same
    // user.
    if (!peerIsThisUser (fd))
    {
        ::close (fd);
        return false;
    }

    const auto message = commandLine.toStdString();
    size_t sent = 0;

    while (sent < message.size() && sent < maxMessageBytes)
    {
        // send may take only part of the data, so each round continues at the offset reached.
        // MSG_NOSIGNAL turns a listener that has closed into an error return instead of a SIGPIPE
        // that would end this process.
        const auto n = ::send (fd,
                               message.data() + sent,
                               juce::jmin (message.size(), maxMessageBytes) - sent,
                               MSG_NOSIGNAL);
        if (n <= 0)
            break;

        sent += (size_t) n;
    }

    ::shutdown (fd, SHUT_WR);
    ::close (fd);
    return true;
}

// Returns an empty string on success, and also when this object already listens; the new handler
// is then dropped and the earlier one stays.
juce::String SingleInstance::startListening (Handler handlerToCall)
{
    if (isListening())
        return {};

    if (auto error = preparePrivateFolder (true); error.isNotEmpty())
        return error;

    const auto socketFile = getSocketFile();
    sockaddr_un address;

    if (!makeAddress (socketFile, address))
        return "Instance socket path is too long: " + socketFile.getFullPathName();

    switch (inspectSocketPath (socketFile))
    {
        case SocketPath::foreign:
            return "Instance socket path is not this user's socket: " + socketFile.getFullPathName();

        case SocketPath::ownSocket:
        {
            // A socket file outlives its process, so only a connection that succeeds proves that
            // someone still listens.
            if (const int fd = connectTo (address); fd >= 0)
            {
                ::close (fd);
                return "Another instance is already listening";
            }

            // Left behind by an instance that ended without cleaning up.
            ::unlink (socketFile.getFullPathName().toRawUTF8());
            break;
        }

        case SocketPath::missing:
            break;
    }

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "Unable to create instance socket";

    // The order matters: clients cannot connect before listen, and by then chmod has already
    // limited the socket to this user. The chain stops at the first failure, so errno belongs to
    // that call.
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (socketFile.getFullPathName().toRawUTF8(), 0600) != 0 || ::listen (fd, 8) != 0
        || ::pipe2 (wakeFds, O_CLOEXEC) != 0)
    {
        // Built before close, which could overwrite errno.
        const auto error = "Unable to listen on " + socketFile.getFullPathName() + ": "
                           + juce::String (std::strerror (errno));
        ::close (fd);
        return error;
    }

    // Lets the destructor tell this socket from one that another instance has since made at the
    // same path.
    inspectSocketPath (socketFile, &socketInode);
    listenFd = fd;
    handler = std::make_shared<Handler> (std::move (handlerToCall));
    // Started last, because run reads listenFd and the wake pipe without a lock. It gets a weak
    // pointer, so the thread does not keep the handler alive.
    listener = std::thread ([this, target = std::weak_ptr<Handler> (handler)] { run (target); });
    return {};
}

// Listener thread: touches only the two descriptors and posts to the message thread.
void SingleInstance::run (std::weak_ptr<Handler> target)
{
    for (;;)
    {
        pollfd entries[] = { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };

        if (::poll (entries, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            return;
        }

        // Tested before the listening socket, so a stop request wins over a connection that is
        // waiting at the same time.
        if (entries[1].revents != 0)
            return;

        if ((entries[0].revents & POLLIN) == 0)
            continue;

        // A failed accept, for example when the client has already gone, drops that connection and
        // keeps the loop running.
        const int peer = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;

        if (!peerIsThisUser (peer))
        {
            ::close (peer);
            continue;
        }

        const auto message = readMessage (peer);
        const auto commandLine = util::textFromBytes (message.data(), message.size(), util::BadUtf8::replace)
                                     .value_or (juce::String());
        ::close (peer);

        juce::MessageManager::callAsync (
            [target, commandLine]
            {
                // The lock keeps the handler alive during the call, and the inner test skips an
                // empty function.
                if (auto call = target.lock())
                    if (*call)
                        (*call) (commandLine);
            });
    }
}
