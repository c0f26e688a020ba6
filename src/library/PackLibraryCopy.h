#pragma once

#include "library/PackFolderScan.h"

namespace hxv
{
/** The folder a pack is indexed from, and whether it is the catalogue's own copy. */
struct PackLibraryCopy
{
    juce::File folderToIndex;
    bool copied = false;
};

/** The folder's own name, trimmed; "Imported Pack" when that is empty. */
juce::String packNameForFolder (const juce::File& folder);

/** Copies the pack into its own folder of the library: the pack name kept to letters, digits,
    blanks and "_-()", with " (2)", " (3)", ... when that folder belongs to another source (each
    copy records its source in a hidden marker file). A folder that already is its library copy is
    used as it is; one that lies inside the library copy's place or holds it, and a failed copy,
    give the folder itself, not copied. Any thread. */
PackLibraryCopy copyPackIntoLibrary (const juce::File& folder, const juce::String& packName, const juce::File& libraryDir,
                                     const FolderWalkControl& control = {});
} // namespace hxv
