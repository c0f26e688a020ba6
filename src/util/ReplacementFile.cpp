#include "util/ReplacementFile.h"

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
} // namespace

std::unique_ptr<juce::TemporaryFile> makeReplacementFile (const juce::File& target)
{
    juce::File folder;
    {
        const juce::ScopedLock sl (redirectLock());
        folder = redirectFolder();
    }

    if (folder == juce::File())
        return std::make_unique<juce::TemporaryFile> (target);

    const auto name = target.getFileNameWithoutExtension() + "_temp"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    return std::make_unique<juce::TemporaryFile> (target,
                                                  folder.getChildFile (name + target.getFileExtension()));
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

    // A probe beside the target asks the system itself, whose answer a plain check could miss.
    const auto probe = folder.getNonexistentChildFile (".orvane_write_check", ".tmp", false);
    juce::String reason;
    {
        juce::FileOutputStream out (probe);

        if (out.failedToOpen())
            reason = out.getStatus().getErrorMessage();
    }
    probe.deleteFile();

    if (reason.isEmpty() && target.existsAsFile() && ! target.hasWriteAccess())
        reason = "Permission denied";

    return reason;
}

juce::String failedWriteText (const juce::String& failedTo, const juce::File& target)
{
    auto reason = whyCannotWrite (target);

    if (reason.isEmpty())
        reason = "the write did not complete";

    return "Failed to " + failedTo + " " + target.getFileName() + " in "
           + target.getParentDirectory().getFullPathName() + ": " + reason;
}

ScopedReplacementFolder::ScopedReplacementFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (redirectLock());
    previous = redirectFolder();
    redirectFolder() = folder;
}

ScopedReplacementFolder::~ScopedReplacementFolder()
{
    const juce::ScopedLock sl (redirectLock());
    redirectFolder() = previous;
}
} // namespace util
