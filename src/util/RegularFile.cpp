/*
 * Tells from a path's mode bits whether it can be read as a plain file, and opens such a file
 * without waiting. Both public readers run the hook first and share reasonFor, whose empty text
 * means a regular file. One asks about the path, the other about the descriptor it has already
 * opened.
 */
#include "util/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util
{
namespace
{
juce::String reasonFor (mode_t mode)
{
    if (S_ISREG (mode))
        return {};
    if (S_ISDIR (mode))
        return "a folder, not a file";
    if (S_ISFIFO (mode))
        return "a named pipe, not a file";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device, not a file";
    if (S_ISSOCK (mode))
        return "a socket, not a file";
    return "not a regular file";
}

std::atomic<FileReadHook> readHook { nullptr };

void callReadHook (const juce::File& file)
{
    if (const auto hook = readHook.load())
        hook (file);
}
} // namespace

void setFileReadHookForTests (FileReadHook hook)
{
    readHook = hook;
}

juce::String notARegularFile (const juce::File& file)
{
    callReadHook (file);
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::String ("file not found") : juce::String (std::strerror (errno));
    return reasonFor (info.st_mode);
}

int openRegularFileToRead (const juce::File& file, juce::String& error)
{
    callReadHook (file);
    // O_NONBLOCK makes the open of a pipe without a writer return at once; O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = errno == ENOENT ? juce::String ("file not found") : juce::String (std::strerror (errno));
        return -1;
    }

    // Asks the descriptor, not the path, so the answer holds for what was opened even if the path
    // has changed since.
    struct stat info {};
    error = ::fstat (fd, &info) != 0 ? juce::String (std::strerror (errno)) : reasonFor (info.st_mode);
    const int flags = ::fcntl (fd, F_GETFL);
    if (error.isEmpty() && (flags < 0 || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        error = std::strerror (errno);

    if (error.isNotEmpty())
    {
        ::close (fd);
        return -1;
    }
    return fd;
}
} // namespace util
