#include "support/TestFiles.h"

namespace testsupport
{
bool writeFiles (const juce::File& root, std::initializer_list<const char*> relativePaths, const juce::String& text)
{
    for (auto* path : relativePaths)
    {
        const auto file = root.getChildFile (path);
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (text))
            return false;
    }
    return true;
}
} // namespace testsupport
