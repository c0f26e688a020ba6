#include "util/DesktopTrash.h"

#include "util/FileManagerLauncher.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util
{
namespace
{
bool makePrivateFolder (const juce::File& folder)
{
    if (! folder.isDirectory() && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    return folder.isDirectory();
}

bool prepareTrash (const juce::File& trash)
{
    return makePrivateFolder (trash.getParentDirectory()) && makePrivateFolder (trash)
           && makePrivateFolder (trash.getChildFile ("files")) && makePrivateFolder (trash.getChildFile ("info"));
}

/** Claims a free name in the Trash by creating its info file exclusively; empty when none could be. */
juce::String claimInfoFile (const juce::File& trash, const juce::File& file, const juce::String& pathInInfo)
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

            return {};
        }

        const auto* bytes = body.toRawUTF8();
        const auto length = body.getNumBytesAsUTF8();
        const bool written = ::write (fd, bytes, length) == (ssize_t) length;
        ::close (fd);

        if (! written || trash.getChildFile ("files").getChildFile (candidate).existsAsFile()
            || trash.getChildFile ("files").getChildFile (candidate).isDirectory())
        {
            info.deleteFile();

            if (! written)
                return {};

            continue;
        }

        return candidate;
    }

    return {};
}

bool moveInto (const juce::File& trash, const juce::File& file, const juce::String& pathInInfo, int& renameError)
{
    if (! prepareTrash (trash))
    {
        renameError = EACCES;
        return false;
    }

    const auto name = claimInfoFile (trash, file, pathInInfo);

    if (name.isEmpty())
    {
        renameError = EACCES;
        return false;
    }

    const auto target = trash.getChildFile ("files").getChildFile (name);

    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    renameError = errno;
    trash.getChildFile ("info").getChildFile (name + ".trashinfo").deleteFile();
    return false;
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

bool moveToDesktopTrash (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return true;

    int renameError = 0;

    if (moveInto (homeTrashFolder(), file, path, renameError))
        return true;

    if (renameError != EXDEV)
        return false;

    // Another file system: its own Trash at its top, where paths are written relative to that top.
    const auto top = mountPointOf (file);

    if (top == juce::File())
        return false;

    const auto trash = top.getChildFile (".Trash-" + juce::String ((int) ::getuid()));
    return moveInto (trash, file, file.getRelativePathFrom (top), renameError);
}
} // namespace util
