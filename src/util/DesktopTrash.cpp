#include "util/DesktopTrash.h"

#include "util/FileManagerLauncher.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util
{
namespace
{
juce::String reasonOf (int error) { return juce::String (std::strerror (error)); }

/** Makes the folder and every missing folder above it, each private to the user, the way the
    desktop's data folder and its Trash are made when they are first needed. Empty on success,
    else what failed and why. */
juce::String makePrivateFolderPath (const juce::File& folder)
{
    if (folder.isDirectory())
        return {};

    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto error = makePrivateFolderPath (parent); error.isNotEmpty())
            return error;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return "Could not create the folder " + folder.getFullPathName() + ": " + reasonOf (errno);

    if (! folder.isDirectory())
        return "Could not create the folder " + folder.getFullPathName() + ": " + reasonOf (ENOTDIR);

    return {};
}

/** The Trash with its "files" and "info" folders; `wholePath` also makes the folders above it
    (the home Trash), otherwise only the Trash itself is made in a folder that must exist (a
    file system's own Trash at its top). */
juce::String prepareTrash (const juce::File& trash, bool wholePath)
{
    if (! wholePath && ! trash.getParentDirectory().isDirectory())
        return "The folder " + trash.getParentDirectory().getFullPathName() + " does not exist";

    for (const auto& folder : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
        if (const auto error = makePrivateFolderPath (folder); error.isNotEmpty())
            return error;

    return {};
}

/** Claims a free name in the Trash by creating its info file exclusively; empty (with the
    reason in `error`) when none could be. */
juce::String claimInfoFile (const juce::File& trash, const juce::File& file, const juce::String& pathInInfo,
                            juce::String& error)
{
    const auto name = file.getFileName();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    const auto deleted = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S");
    const juce::String body = "[Trash Info]\nPath=" + percentEncodePath (pathInInfo) + "\nDeletionDate=" + deleted + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto candidate = attempt == 1 ? name : stem + "." + juce::String (attempt) + extension;
        const auto info = trash.getChildFile ("info").getChildFile (candidate + ".trashinfo");
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            error = "Could not write the Trash's record of " + name + ": " + reasonOf (errno);
            return {};
        }

        const auto* bytes = body.toRawUTF8();
        const auto length = body.getNumBytesAsUTF8();
        const bool written = ::write (fd, bytes, length) == (ssize_t) length;
        const int writeError = errno;
        ::close (fd);

        if (! written || trash.getChildFile ("files").getChildFile (candidate).existsAsFile()
            || trash.getChildFile ("files").getChildFile (candidate).isDirectory())
        {
            info.deleteFile();

            if (! written)
            {
                error = "Could not write the Trash's record of " + name + ": " + reasonOf (writeError);
                return {};
            }

            continue;
        }

        return candidate;
    }

    error = "The Trash has no free name left for " + name;
    return {};
}

/** Empty when the file was moved; else why not, with the rename's errno in `renameError`. */
juce::String moveInto (const juce::File& trash, bool wholePath, const juce::File& file, const juce::String& pathInInfo,
                       int& renameError)
{
    renameError = 0;

    if (const auto error = prepareTrash (trash, wholePath); error.isNotEmpty())
        return error;

    juce::String error;
    const auto name = claimInfoFile (trash, file, pathInInfo, error);

    if (name.isEmpty())
        return error;

    const auto target = trash.getChildFile ("files").getChildFile (name);

    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return {};

    renameError = errno;
    trash.getChildFile ("info").getChildFile (name + ".trashinfo").deleteFile();
    return "Could not move " + file.getFileName() + " to the Trash: " + reasonOf (renameError);
}

/** The highest folder on the way to the file that is still on the file's own file system. */
juce::File mountPointOf (const juce::File& file)
{
    struct stat own {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &own) != 0)
        return {};

    auto top = file.getParentDirectory();

    for (auto up = top.getParentDirectory(); up != top; up = top.getParentDirectory())
    {
        struct stat above {};

        if (::stat (up.getFullPathName().toRawUTF8(), &above) != 0 || above.st_dev != own.st_dev)
            break;

        top = up;
    }

    return top;
}
} // namespace

juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::Result moveToDesktopTrash (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return juce::Result::ok();

    int renameError = 0;
    const auto homeError = moveInto (homeTrashFolder(), true, file, path, renameError);

    if (homeError.isEmpty())
        return juce::Result::ok();

    if (renameError != EXDEV)
        return juce::Result::fail (homeError);

    // Another file system: its own Trash at its top, where paths are written relative to that top.
    const auto top = mountPointOf (file);

    if (top == juce::File())
        return juce::Result::fail (homeError);

    const auto trash = top.getChildFile (".Trash-" + juce::String ((int) ::getuid()));
    const auto topError = moveInto (trash, false, file, file.getRelativePathFrom (top), renameError);
    return topError.isEmpty() ? juce::Result::ok() : juce::Result::fail (topError);
}
} // namespace util
