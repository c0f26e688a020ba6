#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

namespace util
{
/** A stream that writes a whole file through a hidden temporary file beside target
    (".<name>.<hex>.tmp", which no list of projects shows). Only commit swaps it in, and only once
    every byte is known to be on disk: each write's length checked and the data synced. Any failure
    leaves the file already there as it was, removes the temporary and keeps the reason the failing
    call returned ("No space left on device"). The temporary lies beside the target unless a test
    has redirected it. */
class ReplacementFile : public juce::OutputStream
{
public:
    explicit ReplacementFile (const juce::File& target, size_t bufferSize = 16384);
    ~ReplacementFile() override;

    bool openedOk() const noexcept { return descriptor >= 0; }
    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** The first failure, in the system's words; ok while every call so far succeeded. */
    const juce::Result& getStatus() const noexcept { return status; }

    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    void flush() override;
    bool write (const void* data, size_t numBytes) override;

    /** Writes what is buffered, syncs, closes and moves the file over the target. Ok only when the
        target now holds every byte written. */
    juce::Result commit();

    /** True for a name this writer gives its temporary files. */
    static bool isTemporaryName (const juce::String& fileName);

protected:
    /** The calls that reach the file, as ::write and ::fsync answer: a test writes short here. */
    virtual ssize_t writeSome (int fd, const void* data, size_t numBytes);
    virtual int syncData (int fd);

private:
    bool writeAll (const char* data, size_t numBytes);
    bool flushBuffer();
    void failWithErrno (int error);
    void discard();

    juce::File target, temporary;
    int descriptor = -1;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, bytesInBuffer = 0;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReplacementFile)
};

/** Writes target whole through a ReplacementFile: writeBody fills the stream (false when it could
    not), then the file is swapped in. The failure says why. */
juce::Result replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeBody);

/** Text as UTF-8 without a byte-order mark; every line feed becomes lineFeed when one is given. */
juce::Result replaceFileWithText (const juce::File& target, const juce::String& text, const char* lineFeed = nullptr);

/** Removes temporary files of saves that never finished (the application ended mid-write) from
    folder: this writer's hidden ones, and "<name>_temp<hex>.<ext>" beside an existing
    "<name>.<ext>" as earlier versions left them. Returns how many went. */
int removeLeftoverReplacementFiles (const juce::File& folder);

/** Why a file cannot be written at target, in the system's words ("Not a directory"); empty when
    a file can be written there now. Makes the folder first, as every save does. */
juce::String whyCannotWrite (const juce::File& target);

/** "Failed to save song.hxv in /home/me/Orvane: Permission denied", for a notice the user reads.
    The reason is the one the failing write returned; without one the folder is asked. */
juce::String failedWriteText (const juce::String& failedTo, const juce::File& target, const juce::String& reason = {});

/** Test seam: while one lives, replacement files are made inside folder instead of beside their
    targets. A folder that cannot be created (its parent is a regular file) makes every such write
    fail, also for a test that runs as root. */
class ScopedReplacementFolder
{
public:
    explicit ScopedReplacementFolder (const juce::File& folder);
    ~ScopedReplacementFolder();

private:
    juce::File previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedReplacementFolder)
};
} // namespace util
