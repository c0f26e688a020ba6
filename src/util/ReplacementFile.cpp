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
