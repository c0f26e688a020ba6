/*
 * Renames an unreadable file to a free sibling name and words the outcome for the user.
 */
#include "util/DamagedFile.h"

namespace util
{
juce::File freeDamagedNameFor (const juce::File& file)
{
    const auto kept = file.getSiblingFile (file.getFileName() + ".damaged");
    return kept.exists() ? kept.getNonexistentSibling (false) : kept;
}

juce::String setAsideDamagedFile (const juce::File& file, const juce::String& what, const juce::String& then)
{
    const auto kept = freeDamagedNameFor (file);

    if (file.moveFileTo (kept))
        return what + " was damaged - kept as " + kept.getFileName() + ", " + then;

    // The file is still at its old place, so the notice gives the whole path.
    return what + " is damaged and could not be set aside: " + file.getFullPathName();
}
} // namespace util
