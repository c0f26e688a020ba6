/*
 * Saves files by filling a temporary and renaming it over the target. Bytes pass from write
 * through a buffer to writeAll and writeSome; commit then flushes, syncs, closes and renames, in
 * that order. The first error stays in status and stops later writes, so a caller may check once
 * at the end. A stream destroyed without a successful commit removes its temporary. The free
 * functions wrap this for whole files, find leftovers by name and put failures into words, while
 * one lock-guarded folder, shared by the process, can redirect the temporaries.
 */
#include "util/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace util
{
namespace
{
juce::CriticalSection& redirectLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::File& redirectFolder()
{
    static juce::File folder;
    return folder;
}

juce::String errnoText (int error)
{
    return juce::String (std::generic_category().message (error));
}

// For "song.hxv" and the random number 0x1f the name is ".song.hxv.0000001f.tmp"; isTemporaryName
// relies on the padding to eight digits.
juce::File temporaryFileFor (const juce::File& target)
{
    juce::File folder;
    {
        const juce::ScopedLock sl (redirectLock());
        folder = redirectFolder();
    }

    if (folder == juce::File())
        folder = target.getParentDirectory();

    // Hidden and not ending in the target's extension, so no list of projects or songs shows it.
    const auto name = "." + target.getFileName() + "."
                      + juce::String::toHexString ((juce::uint32) juce::Random::getSystemRandom().nextInt())
                            .paddedLeft ('0', 8)
                      + ".tmp";
    return folder.getChildFile (name);
}

bool isHexDigits (const juce::String& text, int minLength, int maxLength)
{
    return text.length() >= minLength && text.length() <= maxLength && text.containsOnly ("0123456789abcdefABCDEF");
}

/** "<name>_temp<hex>.<ext>", as the framework's own temporary files are named, beside "<name>.<ext>". */
bool isEarlierLeftover (const juce::File& file)
{
    // "song_temp1a2b.hxv" has the stem "song_temp1a2b": the marker is at 4, the five characters of
    // "_temp" are skipped, "1a2b" is hex, and "song.hxv" must exist beside it. Without that last
    // condition an unrelated file so named would count as a leftover.
    const auto stem = file.getFileNameWithoutExtension();
    const int marker = stem.lastIndexOf ("_temp");

    if (marker <= 0 || ! isHexDigits (stem.substring (marker + 5), 1, 8))
        return false;

    return file.getSiblingFile (stem.substring (0, marker) + file.getFileExtension()).existsAsFile();
}

/** A write fails with EROFS on a read-only file system and EACCES on a folder without write access. */
juce::String withReadOnlyHome (const juce::String& reason, const juce::File& target)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The reason arrives as text, so it is matched against the texts errnoText gives for failed
    // writes; any other wording is returned unchanged.
    const bool deniedText = reason == errnoText (EROFS) || reason == errnoText (EACCES) || reason == errnoText (EPERM);

    if (! deniedText || home == juce::File() || ! target.isAChildOf (home) || ! home.isDirectory())
        return reason;

    if (::access (home.getFullPathName().toRawUTF8(), W_OK) == 0)
        return reason;

    return reason + " - the home folder " + home.getFullPathName() + " is read-only";
}
} // namespace

ReplacementFile::ReplacementFile (const juce::File& targetToReplace, size_t bufferSizeToUse)
    : target (targetToReplace), temporary (temporaryFileFor (targetToReplace)),
      bufferSize (juce::jmax ((size_t) 16, bufferSizeToUse))
{
    buffer.malloc (bufferSize);
    // O_EXCL makes the open fail when the name is already taken, so an existing file is never
    // truncated or written into.
    descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (descriptor < 0)
        failWithErrno (errno);
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

// Later errors are often consequences of the first, so only the first is kept.
void ReplacementFile::failWithErrno (int error)
{
    if (status.wasOk())
        status = juce::Result::fail (errnoText (error));
}

// Runs from a failed commit and again from the destructor: the descriptor is set to -1 so that it
// is not closed twice, and an empty temporary, as a successful commit leaves it, is not unlinked.
void ReplacementFile::discard()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }

    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

ssize_t ReplacementFile::writeSome (int fd, const void* data, size_t numBytes)
{
    return ::write (fd, data, numBytes);
}

int ReplacementFile::syncData (int fd)
{
    return ::fsync (fd);
}

bool ReplacementFile::writeAll (const char* data, size_t numBytes)
{
    if (! openedOk() || status.failed())
        return false;

    // A write may take fewer bytes than asked (a disk that fills takes what fits): the rest is
    // written again, and the call that cannot take any more says why.
    while (numBytes > 0)
    {
        // If 10000 bytes are asked for and 4096 taken, data moves on by 4096 and the next call
        // asks for 5904. A call interrupted by a signal is repeated; an answer of zero ends the
        // loop, which could otherwise spin for ever.
        const auto written = writeSome (descriptor, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            failWithErrno (errno);
            return false;
        }

        if (written == 0)
        {
            status = juce::Result::fail ("the system took no more bytes");
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool ReplacementFile::flushBuffer()
{
    // The count is cleared before the write, so bytes of a failed flush are not sent again by a
    // later one.
    const auto count = bytesInBuffer;
    bytesInBuffer = 0;
    return count == 0 || writeAll (buffer.getData(), count);
}

void ReplacementFile::flush()
{
    flushBuffer();
}

bool ReplacementFile::write (const void* data, size_t numBytes)
{
    if (! openedOk() || status.failed())
        return false;

    // With a buffer of 16384 bytes holding 16000, another 1000 do not fit: the 16000 are flushed
    // and the 1000 start the buffer afresh. A block of 20000 skips the buffer, but only after the
    // flush that keeps the bytes in order.
    if (bytesInBuffer + numBytes <= bufferSize)
    {
        memcpy (buffer.getData() + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
    }
    else if (! flushBuffer())
    {
        return false;
    }
    else if (numBytes <= bufferSize)
    {
        memcpy (buffer.getData(), data, numBytes);
        bytesInBuffer = numBytes;
    }
    else if (! writeAll (static_cast<const char*> (data), numBytes))
    {
        return false;
    }

    // Counts the bytes accepted, buffered ones included, so it can run ahead of the descriptor's
    // own offset.
    position += (juce::int64) numBytes;
    return true;
}

bool ReplacementFile::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    // Buffered bytes belong at the old offset and must go out before the seek moves it.
    if (! flushBuffer())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        failWithErrno (errno);
        return false;
    }

    position = newPosition;
    return true;
}

juce::Result ReplacementFile::commit()
{
    flushBuffer();

    // The sync has to come before the rename: otherwise a crash could leave the target's name on a
    // file whose data never reached the disk.
    if (openedOk() && status.wasOk() && syncData (descriptor) != 0)
        failWithErrno (errno);

    if (openedOk())
    {
        // Some file systems report a lost write only when the file is closed.
        if (::close (descriptor) != 0)
            failWithErrno (errno);

        descriptor = -1;
    }

    // The rename replaces the target in one step, so whoever opens it gets the old file or the new
    // one, never a part.
    if (status.wasOk() && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        failWithErrno (errno);

    if (status.failed())
    {
        discard();
        return status;
    }

    temporary = juce::File();

    // The new name itself is on disk once the folder is synced; a folder that cannot be opened
    // for that still holds the whole file.
    const int folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return status;
}

bool ReplacementFile::isTemporaryName (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (".tmp"))
        return false;

    // ".a.0000001f.tmp" becomes ".a.0000001f", whose 11 characters are the shortest accepted: the
    // dot is at index 11 - 9 = 2 and the last eight are hex digits.
    const auto withoutSuffix = fileName.dropLastCharacters (4);
    return withoutSuffix.length() > 10 && withoutSuffix[withoutSuffix.length() - 9] == '.'
           && isHexDigits (withoutSuffix.getLastCharacters (8), 8, 8);
}

//==============================================================================
juce::Result replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeBody)
{
    ReplacementFile out (target);

    if (! out.openedOk())
        return out.getStatus();

    const bool bodyWritten = writeBody (out);

    // The stream's own reason is preferred to a plain false from writeBody. On either return out
    // is destroyed uncommitted, which leaves the target as it was.
    if (out.getStatus().failed())
        return out.getStatus();

    if (! bodyWritten)
        return juce::Result::fail ("the data could not be written");

    return out.commit();
}

juce::Result replaceFileWithText (const juce::File& target, const juce::String& text, const char* lineFeed)
{
    return replaceFile (target,
                        [&] (juce::OutputStream& out) { return out.writeText (text, false, false, lineFeed); });
}

int removeLeftoverReplacementFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        // Files are judged by their names, not by whether they are in use, so no save into folder
        // may be under way.
        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if ((ReplacementFile::isTemporaryName (name) || isEarlierLeftover (file)) && file.deleteFile())
            ++removed;
    }

    return removed;
}

juce::String whyCannotWrite (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    // A file where the folder should be would make the system answer "File exists" for the folder.
    if (folder.existsAsFile())
        return "Not a directory";

    if (const auto made = folder.createDirectory(); made.failed())
        return made.getErrorMessage();

    if (target.isDirectory())
        return "Is a directory";

    // A probe beside the target asks the system itself, whose answer a plain check could miss. It
    // writes a little, since a full disk still takes an empty file; it is never swapped in.
    juce::String reason;
    {
        ReplacementFile probe (folder.getChildFile (".orvane_write_check"));
        // 64 KiB is more than the 16384-byte buffer, and flush sends what remains. The reason is
        // copied out before the probe's destructor removes its file.
        probe.writeRepeatedByte (0, 64 * 1024);
        probe.flush();
        reason = probe.getStatus().getErrorMessage();
    }

    // The probe shows only that the folder takes files, so an existing target is asked about its
    // own access.
    if (reason.isEmpty() && target.existsAsFile() && ! target.hasWriteAccess())
        reason = "Permission denied";

    return reason;
}

juce::String failedWriteText (const juce::String& failedTo, const juce::File& target, const juce::String& reasonGiven)
{
    auto reason = reasonGiven.isNotEmpty() ? reasonGiven : whyCannotWrite (target);

    if (reason.isEmpty())
        reason = "the write did not complete";

    return "Failed to " + failedTo + " " + target.getFileName() + " in "
           + target.getParentDirectory().getFullPathName() + ": " + withReadOnlyHome (reason, target);
}

ScopedReplacementFolder::ScopedReplacementFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (redirectLock());
    // Keeping the previous folder lets nested objects restore one another's setting when destroyed
    // in reverse order.
    previous = redirectFolder();
    redirectFolder() = folder;
}

ScopedReplacementFolder::~ScopedReplacementFolder()
{
    const juce::ScopedLock sl (redirectLock());
    redirectFolder() = previous;
}
} // namespace util
