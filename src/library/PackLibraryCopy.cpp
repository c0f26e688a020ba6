/*
 * Chooses a library folder for a pack, copies the pack there and records the source path in a
 * marker file, by which a later import of the same source finds its earlier copy and writes into
 * it again. When the copy is refused or fails, the caller gets the source folder back to index in
 * place.
 */
#include "library/PackLibraryCopy.h"

#include "library/InstrumentCatalog.h"

namespace hxv
{
namespace
{
// The leading dot makes listFolder skip the marker, so it is neither counted, fingerprinted nor
// copied along with a pack.
constexpr const char* sourceMarkerName = ".orvane_pack_source";

// Dropping dots and slashes keeps the result a single folder name: "Vol. 1/2" becomes "Vol 12",
// and ".." becomes empty and takes the fallback.
juce::String copyNameFor (const juce::String& packName)
{
    juce::String name;
    for (auto c : packName)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-'
            || c == '(' || c == ')')
            name += juce::String::charToString (c);

    name = name.trim();
    return name.isEmpty() ? juce::String ("Imported_Pack") : name;
}

// The added slash keeps "/packs2" from counting as inside "/packs".
bool isSameOrInside (const juce::String& key, const juce::String& folderKey)
{
    return key == folderKey || key.startsWith (folderKey + "/");
}

/** The library folder for this source: its own earlier copy, else a free name. */
juce::File copyTargetFor (const juce::File& folder, const juce::File& libraryDir, const juce::String& copyName)
{
    const auto sourcePath = folder.getFullPathName();

    // Ends at the first name that is free or whose marker names this source; an existing folder
    // without a marker is passed over.
    for (int n = 1;; ++n)
    {
        const auto target = libraryDir.getChildFile (n == 1 ? copyName : copyName + " (" + juce::String (n) + ")");
        if (! target.exists())
            return target;

        const auto marker = target.getChildFile (sourceMarkerName);
        if (target.isDirectory() && marker.existsAsFile() && marker.loadFileAsString().trim() == sourcePath)
            return target;
    }
}
} // namespace

juce::String packNameForFolder (const juce::File& folder)
{
    const auto name = folder.getFileName().trim();
    return name.isEmpty() ? juce::String ("Imported Pack") : name;
}

PackLibraryCopy copyPackIntoLibrary (const juce::File& folder, const juce::String& packName, const juce::File& libraryDir,
                                     const FolderWalkControl& control)
{
    if (libraryDir.getFullPathName().isEmpty() || ! libraryDir.exists())
        libraryDir.createDirectory();

    const auto copyName = copyNameFor (packName);
    const auto folderKey = catalogPathKey (folder.getFullPathName());
    const auto firstTarget = libraryDir.getChildFile (copyName);
    const auto firstKey = catalogPathKey (firstTarget.getFullPathName());

    if (folderKey == firstKey)
        return { folder, true };

    // A copy into itself, or around itself, would nest without end.
    const auto target = copyTargetFor (folder, libraryDir, copyName);
    const auto targetKey = catalogPathKey (target.getFullPathName());
    if (isSameOrInside (targetKey, folderKey) || isSameOrInside (folderKey, targetKey))
        return { folder, false };

    if (! copyPackFolder (folder, target, control))
        return { folder, false };

    // Written after the copy has succeeded, so a new folder left half filled is not taken for this
    // source's copy.
    target.getChildFile (sourceMarkerName).replaceWithText (folder.getFullPathName());
    return { target, true };
}
} // namespace hxv
