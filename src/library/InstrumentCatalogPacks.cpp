/*
 * Adds pack folders to the catalogue and brings changed ones up to date. Both ways end in
 * indexPackFolder, which fingerprints and scans a folder, and applyPackScan, which swaps the
 * folder's old items for the scanned ones. A source and its items are tied together by path alone,
 * so paths are compared as catalogPathKey gives them.
 */
#include "library/InstrumentCatalog.h"

#include "library/PackLibraryCopy.h"

#include <algorithm>

namespace hxv
{
// "C:\Packs\Keys\" becomes "C:/Packs/Keys", in lower case where the file system ignores case. The
// length test keeps a lone "/" from becoming empty.
juce::String catalogPathKey (const juce::String& path)
{
    auto key = path.trim().replaceCharacter ('\\', '/');
    while (key.length() >= 2 && key.endsWithChar ('/'))
        key = key.dropLastCharacters (1);

    return juce::File::areFileNamesCaseSensitive() ? key : key.toLowerCase();
}

// The root must already be a catalogPathKey. The added slash keeps "/packs/keys2/a.wav" out of the
// root "/packs/keys".
bool isItemUnderRoot (const InstrumentCatalogItem& item, const juce::String& rootKey)
{
    if (item.source_type == "orvane_analog" || item.source_type == "orvane_studio" || item.source_type == "vst3")
        return false;

    const auto key = catalogPathKey (item.path);
    return key == rootKey || key.startsWith (rootKey + "/");
}

int InstrumentCatalog::addPackFolder (const juce::File& folder, bool copyIntoLibrary, const juce::File& libraryDir,
                                      bool* copiedToLibrary)
{
    if (copiedToLibrary != nullptr)
        *copiedToLibrary = false;

    if (! folder.isDirectory())
        return 0;

    const auto packName = packNameForFolder (folder);
    PackLibraryCopy place { folder, false };

    if (copyIntoLibrary)
        place = copyPackIntoLibrary (folder, packName, libraryDir);

    if (copiedToLibrary != nullptr)
        *copiedToLibrary = place.copied;

    return indexPackFolder (place.folderToIndex, packName, place.copied);
}

int InstrumentCatalog::indexPackFolder (const juce::File& root, const juce::String& packName, bool copiedToLibrary)
{
    // Taken before the scan: a file that changes during the scan then differs from the stored
    // fingerprint, and the next reindexChangedSources indexes the folder again.
    const auto fingerprint = computeFolderFingerprint (root);
    return applyPackScan (root, packName, copiedToLibrary, fingerprint, scanPackFolder (root, packName));
}

int InstrumentCatalog::applyPackScan (const juce::File& root, const juce::String& packName, bool copiedToLibrary,
                                      FolderFingerprint fingerprint, std::vector<InstrumentCatalogItem> scanned)
{
    const auto rootText = root.getFullPathName().replaceCharacter ('\\', '/');
    const auto rootKey = catalogPathKey (rootText);

    auto source = std::find_if (sources.begin(), sources.end(), [&rootKey] (const InstrumentCatalogSource& s)
                                { return catalogPathKey (s.root_path) == rootKey; });
    if (source == sources.end())
        source = sources.insert (sources.end(), InstrumentCatalogSource {});

    source->root_path = rootText;
    source->pack_name = packName;
    source->copied_to_library = copiedToLibrary;
    source->dir_mtime_ns = fingerprint.newestModificationNs;
    source->file_count = fingerprint.fileCount;

    // Every old item below the root goes first, so files deleted from the pack drop out and the
    // others don't appear twice.
    items.erase (std::remove_if (items.begin(), items.end(), [&rootKey] (const InstrumentCatalogItem& item)
                                 { return isItemUnderRoot (item, rootKey); }),
                 items.end());

    const int count = (int) scanned.size();
    items.insert (items.end(), std::make_move_iterator (scanned.begin()), std::make_move_iterator (scanned.end()));

    finishItemChange();
    return count;
}

int InstrumentCatalog::reindexChangedSources()
{
    int count = 0;
    const auto known = sources; // indexing changes the list

    for (const auto& source : known)
    {
        const juce::File folder (source.root_path);
        // A source whose folder is missing, say on an unplugged drive, keeps its entry and items.
        if (! juce::File::isAbsolutePath (source.root_path) || ! folder.isDirectory())
            continue;

        const auto current = computeFolderFingerprint (folder);
        // Deleting an old file can leave the newest time as it was, so the file count is compared
        // too.
        if (current.newestModificationNs != source.dir_mtime_ns || current.fileCount != source.file_count)
        {
            indexPackFolder (folder, source.pack_name, source.copied_to_library);
            ++count;
        }
    }

    return count;
}
} // namespace hxv
