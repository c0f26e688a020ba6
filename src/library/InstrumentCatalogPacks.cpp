#include "library/InstrumentCatalog.h"

#include "library/InstrumentClassification.h"

#include <algorithm>

namespace hxv
{
namespace
{
juce::String sourceTypeForExtension (const juce::String& extension)
{
    const auto ext = extension.toLowerCase();

    if (ext == ".xpm") return "xpm";
    if (ext == ".sf2") return "sf2";
    if (ext == ".sfz") return "sfz";
    if (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac") return "sample";
    return {};
}

struct FolderState
{
    juce::int64 newestNs = 0;
    int fileCount = 0;
};

/** The newest modification time of the folder and anything in it, and its number of files, so
    that an added, changed or removed file counts as a change. */
FolderState folderState (const juce::File& folder)
{
    auto newest = folder.getLastModificationTime().toMilliseconds();
    int files = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        newest = std::max (newest, entry.getModificationTime().toMilliseconds());
        if (! entry.isDirectory())
            ++files;
    }

    return { newest * 1000000, files };
}

bool isInside (const juce::String& path, const juce::String& folder)
{
    return path.startsWith (folder + juce::File::getSeparatorString());
}
} // namespace

void InstrumentCatalog::indexSource (InstrumentCatalogSource& source)
{
    const juce::File folder (source.root_path);
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [&] (const InstrumentCatalogItem& item) { return isInside (item.path, source.root_path); }),
                 items.end());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto type = sourceTypeForExtension (file.getFileExtension());

        if (type.isEmpty())
            continue;

        const auto names = classifySampleSource (file, folder, {});

        InstrumentCatalogItem item;
        item.source_type = type;
        item.path = file.getFullPathName();
        item.id = type + ":" + item.path;
        item.display_name = names.displayName;
        item.family = names.family;
        item.canonical_role = names.canonicalRole;
        item.tags = names.tags;
        item.pack_name = source.pack_name;
        items.push_back (std::move (item));
    }

    const auto state = folderState (folder);
    source.dir_mtime_ns = state.newestNs;
    source.file_count = state.fileCount;
    updatedAt = now();
    addMissingBuiltInPresets();
    applyUserOverrides();
    rebuildIdIndex();
}

bool InstrumentCatalog::addPackFolder (const juce::File& folder, bool copyIntoLibrary, const juce::File& libraryDir)
{
    if (! folder.isDirectory())
        return false;

    auto target = folder;

    if (copyIntoLibrary)
    {
        target = libraryDir.getChildFile (folder.getFileName());

        if (! libraryDir.createDirectory() || ! folder.copyDirectoryTo (target))
            return false;
    }

    const auto path = target.getFullPathName();
    auto existing = std::find_if (sources.begin(), sources.end(),
                                  [&path] (const InstrumentCatalogSource& s) { return s.root_path == path; });

    if (existing == sources.end())
    {
        InstrumentCatalogSource source;
        source.root_path = path;
        source.pack_name = target.getFileName();
        source.copied_to_library = copyIntoLibrary;
        sources.push_back (source);
        existing = sources.end() - 1;
    }

    indexSource (*existing);
    publishSnapshot();
    return true;
}

int InstrumentCatalog::reindexChangedSources()
{
    int count = 0;

    for (auto& source : sources)
    {
        const juce::File folder (source.root_path);
        if (! folder.isDirectory())
            continue;

        const auto state = folderState (folder);
        if (state.newestNs != source.dir_mtime_ns || state.fileCount != source.file_count)
        {
            indexSource (source);
            ++count;
        }
    }

    if (count > 0)
        publishSnapshot();

    return count;
}
} // namespace hxv
