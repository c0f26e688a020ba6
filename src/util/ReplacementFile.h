#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace util
{
/** A temporary file for a write that replaces target: the caller writes it completely and only then
    calls overwriteTargetFileWithTemporary, so a failed write leaves the file already there as it
    was. The temporary file lies beside the target unless a test has redirected it. */
std::unique_ptr<juce::TemporaryFile> makeReplacementFile (const juce::File& target);

/** Why a file cannot be written at target, in the system's words ("Not a directory"); empty when
    a file can be written there now. Makes the folder first, as every save does. */
juce::String whyCannotWrite (const juce::File& target);

/** "Failed to save song.hxv in /home/me/Orvane: Permission denied", for a notice the user reads. */
juce::String failedWriteText (const juce::String& failedTo, const juce::File& target);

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
