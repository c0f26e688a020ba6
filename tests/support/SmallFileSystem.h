#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A file system of a few hundred kilobytes of the test's own (a tmpfs mounted on a folder), so a
    save can meet a disk that fills. Mounting needs root; without it isMounted is false and the
    test skips. Unmounted at the end. */
class SmallFileSystem
{
public:
    SmallFileSystem (const juce::File& mountPoint, juce::int64 sizeBytes);
    ~SmallFileSystem();

    bool isMounted() const noexcept { return mounted; }
    const juce::File& getFolder() const noexcept { return folder; }

    /** Fills the file system up to about leaveFree bytes with a file of its own. */
    bool fillLeaving (juce::int64 leaveFree) const;

    /** Bytes still free. */
    juce::int64 freeBytes() const;

private:
    juce::File folder;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (SmallFileSystem)
};
} // namespace testsupport
