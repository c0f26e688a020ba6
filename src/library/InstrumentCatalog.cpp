#include "library/InstrumentCatalog.h"

#include "util/Json.h"
#include "util/Utf8Text.h"

#include <algorithm>

namespace hxv
{
juce::File getInstrumentCatalogFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".orvane")
        .getChildFile ("instrument_catalog.json");
}

juce::File getInstrumentLibraryDir() { return getInstrumentCatalogFile().getParentDirectory().getChildFile ("library"); }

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

/** The newest modification time of the folder and anything in it, so an added file counts. */
juce::int64 folderTime (const juce::File& folder)
{
    auto newest = folder.getLastModificationTime().toMilliseconds();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        newest = std::max (newest, entry.getModificationTime().toMilliseconds());

    return newest;
}

bool isInside (const juce::String& path, const juce::String& folder)
{
    return path.startsWith (folder + juce::File::getSeparatorString());
}
} // namespace

juce::Result InstrumentCatalog::load (const juce::File& file)
{
    items.clear();
    sources.clear();
    idIndex.clear();

    if (!file.existsAsFile())
        return juce::Result::fail ("Instrument catalogue not found: " + file.getFullPathName());

    juce::String error;
    const auto text = util::readTextFile (file, util::BadUtf8::replace, &error);
    const auto root = text.has_value() ? util::parseJson (*text, &error) : juce::var();
    if (error.isNotEmpty())
        return juce::Result::fail ("Instrument catalogue is not valid JSON: " + error);

    if (const auto* list = root.getProperty ("items", {}).getArray())
    {
        items.reserve ((size_t) list->size() + 8);

        for (const auto& element : *list)
        {
            if (!element.isObject())
                continue;

            InstrumentCatalogItem item;
            item.id = element.getProperty ("id", {}).toString();
            if (item.id.isEmpty())
                continue;

            item.displayName = element.getProperty ("display_name", item.id).toString();
            item.family = element.getProperty ("family", "Unknown").toString();
            item.canonicalRole = element.getProperty ("canonical_role", {}).toString();
            item.sourceType = element.getProperty ("source_type", {}).toString();
            item.path = element.getProperty ("path", {}).toString();
            items.push_back (std::move (item));
        }
    }

    if (const auto* list = root.getProperty ("sources", {}).getArray())
        for (const auto& element : *list)
            if (const auto folder = element.getProperty ("folder", {}).toString(); folder.isNotEmpty())
                sources.push_back ({ folder, (juce::int64) element.getProperty ("indexed_time", 0) });

    rebuildIndex();
    return juce::Result::ok();
}

juce::Result InstrumentCatalog::save (const juce::File& file) const
{
    juce::Array<juce::var> itemList, sourceList;

    for (const auto& item : items)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", item.id);
        o->setProperty ("display_name", item.displayName);
        o->setProperty ("family", item.family);
        o->setProperty ("canonical_role", item.canonicalRole);
        o->setProperty ("source_type", item.sourceType);
        o->setProperty ("path", item.path);
        itemList.add (juce::var (o));
    }

    for (const auto& source : sources)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("folder", source.folder);
        o->setProperty ("indexed_time", source.indexedTime);
        sourceList.add (juce::var (o));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("sources", sourceList);
    root->setProperty ("items", itemList);

    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("Cannot create " + file.getParentDirectory().getFullPathName());

    if (! file.replaceWithText (juce::JSON::toString (juce::var (root))))
        return juce::Result::fail ("Cannot write " + file.getFullPathName());

    return juce::Result::ok();
}

void InstrumentCatalog::indexSource (InstrumentCatalogSource& source)
{
    const juce::File folder (source.folder);
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [&] (const InstrumentCatalogItem& item) { return isInside (item.path, source.folder); }),
                 items.end());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto type = sourceTypeForExtension (file.getFileExtension());

        if (type.isEmpty())
            continue;

        InstrumentCatalogItem item;
        item.sourceType = type;
        item.path = file.getFullPathName();
        item.id = type + ":" + item.path;
        item.displayName = file.getFileNameWithoutExtension();
        items.push_back (std::move (item));
    }

    source.indexedTime = folderTime (folder);
    rebuildIndex();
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

    for (auto& source : sources)
    {
        if (source.folder == path)
        {
            indexSource (source);
            return true;
        }
    }

    sources.push_back ({ path, 0 });
    indexSource (sources.back());
    return true;
}

int InstrumentCatalog::reindexChangedSources()
{
    int count = 0;

    for (auto& source : sources)
    {
        const juce::File folder (source.folder);

        if (folder.isDirectory() && folderTime (folder) != source.indexedTime)
        {
            indexSource (source);
            ++count;
        }
    }

    return count;
}

void InstrumentCatalog::rebuildIndex()
{
    idIndex.clear();
    for (size_t i = 0; i < items.size(); ++i)
        idIndex.emplace (items[i].id, i);
}

const InstrumentCatalogItem* InstrumentCatalog::findItem (const juce::String& instrumentId) const
{
    if (const auto it = idIndex.find (instrumentId); it != idIndex.end())
        return &items[it->second];

    if (instrumentId.isEmpty())
        return nullptr;

    for (const auto& preset : builtInPresets)
        if (preset.id.equalsIgnoreCase (instrumentId))
            return &preset;

    return nullptr;
}
} // namespace hxv
