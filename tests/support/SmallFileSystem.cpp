/*
 * Mounts a size-capped tmpfs on a folder and detaches it on destruction; in between, the free
 * space can be measured and used up with one filler file.
 */
#include "support/SmallFileSystem.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testsupport
{
SmallFileSystem::SmallFileSystem (const juce::File& mountPoint, juce::int64 sizeBytes) : folder (mountPoint)
{
    if (! folder.createDirectory())
        return;

    const auto options = "size=" + juce::String (sizeBytes) + ",mode=0777";
    mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

juce::int64 SmallFileSystem::freeBytes() const
{
    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
}

bool SmallFileSystem::fillLeaving (juce::int64 leaveFree) const
{
    const auto filler = folder.getChildFile ("filler.bin");
    const auto toWrite = freeBytes() - leaveFree;

    // A failed freeBytes gives -1, so toWrite is negative for any leaveFree from 0 up; the second
    // call tells that failure from a disk already full enough.
    if (toWrite <= 0)
        return freeBytes() >= 0;

    juce::FileOutputStream out (filler);

    if (! out.openedOk() || ! out.writeRepeatedByte (0x55, (size_t) toWrite))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
} // namespace testsupport
