/*
 * Turns the catalogue into a JSON file and back, with a pair of small converters for each record
 * type: one reads a JSON object into a struct, the other writes the struct under the same keys.
 * Loading parses the whole file before it touches the catalogue, then fills sources, items and
 * overrides, and finally restores the presets, applies the overrides, rebuilds the index and
 * publishes. Saving builds one JSON tree from the same members and hands the text over in a single
 * replacement. A key added to one converter has to be added to its partner, or the value is lost
 * over a save and a load.
 */
#include "library/InstrumentCatalog.h"

#include "library/InstrumentNameWords.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/Utf8Text.h"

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
// Tags are trimmed before the duplicate test, which respects letter case: " warm ", "", "warm",
// "Warm" gives "warm" and "Warm". A value that is not an array gives no tags.
juce::StringArray readTags (const juce::var& value)
{
    juce::StringArray tags;

    if (const auto* list = value.getArray())
        for (const auto& element : *list)
            if (const auto tag = element.toString().trim(); tag.isNotEmpty() && ! tags.contains (tag))
                tags.add (tag);

    return tags;
}

juce::var tagsToVar (const juce::StringArray& tags)
{
    juce::Array<juce::var> list;
    for (const auto& tag : tags)
        list.add (tag);
    return list;
}

// The fallback applies only when the key is absent. A key present with an empty text stays empty,
// so an item stored with display_name "" does not get its id as its name.
juce::String text (const juce::var& object, const char* key, const juce::String& fallback = {})
{
    return object.getProperty (key, fallback).toString();
}

InstrumentCatalogSource readSource (const juce::var& o)
{
    InstrumentCatalogSource source;
    source.root_path = text (o, "root_path");
    source.pack_name = text (o, "pack_name");
    source.copied_to_library = (bool) o.getProperty ("copied_to_library", false);
    source.dir_mtime_ns = (juce::int64) o.getProperty ("dir_mtime_ns", 0);
    source.file_count = (int) o.getProperty ("file_count", 0);
    return source;
}

// Does not reject anything itself: an item without an id comes back with an empty one, and load
// drops it.
InstrumentCatalogItem readCatalogItem (const juce::var& o)
{
    InstrumentCatalogItem item;
    item.id = text (o, "id");
    item.display_name = text (o, "display_name", item.id);
    item.family = normaliseFamilyName (text (o, "family", "Unknown"));
    item.canonical_role = text (o, "canonical_role");
    item.pack_name = text (o, "pack_name");
    item.source_type = text (o, "source_type");
    item.path = text (o, "path");
    item.tags = readTags (o.getProperty ("tags", {}));
    item.favorite = (bool) o.getProperty ("favorite", false);
    item.pinned_role = text (o, "pinned_role");
    item.user_edited = (bool) o.getProperty ("user_edited", false);
    return item;
}

// Absent texts and tags come back empty, which in an override means that the item keeps its own
// value.
InstrumentCatalogUserOverride readOverride (const juce::var& o)
{
    // Family names are normalised when the override is applied, not here.
    InstrumentCatalogUserOverride edit;
    edit.display_name = text (o, "display_name");
    edit.family = text (o, "family");
    edit.canonical_role = text (o, "canonical_role");
    edit.tags = readTags (o.getProperty ("tags", {}));
    edit.favorite = (bool) o.getProperty ("favorite", false);
    edit.pinned_role = text (o, "pinned_role");
    return edit;
}

juce::var sourceToVar (const InstrumentCatalogSource& source)
{
    // The returned var takes shared ownership of this reference-counted object, so nothing here
    // deletes it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("root_path", source.root_path);
    o->setProperty ("pack_name", source.pack_name);
    o->setProperty ("copied_to_library", source.copied_to_library);
    o->setProperty ("dir_mtime_ns", source.dir_mtime_ns);
    o->setProperty ("file_count", source.file_count);
    return juce::var (o);
}

juce::var itemToVar (const InstrumentCatalogItem& item)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", item.id);
    o->setProperty ("display_name", item.display_name);
    o->setProperty ("family", item.family);
    o->setProperty ("canonical_role", item.canonical_role);
    o->setProperty ("pack_name", item.pack_name);
    o->setProperty ("source_type", item.source_type);
    o->setProperty ("path", item.path);
    o->setProperty ("tags", tagsToVar (item.tags));
    o->setProperty ("favorite", item.favorite);
    o->setProperty ("pinned_role", item.pinned_role);
    o->setProperty ("user_edited", item.user_edited);
    return juce::var (o);
}

juce::var overrideToVar (const InstrumentCatalogUserOverride& edit)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("display_name", edit.display_name);
    o->setProperty ("family", edit.family);
    o->setProperty ("canonical_role", edit.canonical_role);
    o->setProperty ("tags", tagsToVar (edit.tags));
    o->setProperty ("favorite", edit.favorite);
    o->setProperty ("pinned_role", edit.pinned_role);
    return juce::var (o);
}

/** Keeps a file the catalogue could not read beside it, so that the next save does not lose the
    user's sources, favourites and pins. */
juce::File keepDamagedCopy (const juce::File& file)
{
    const auto copy = file.getSiblingFile (file.getFileName() + ".bad");

    // copyFileTo overwrites an existing target, so only the latest unreadable file is kept, for
    // example as "instrument_catalog.json.bad".
    if (! file.copyFileTo (copy))
    {
        juce::Logger::writeToLog ("Could not keep a copy of the unreadable instrument catalog " + file.getFullPathName());
        return {};
    }

    juce::Logger::writeToLog ("Kept the unreadable instrument catalog as " + copy.getFullPathName());
    return copy;
}
} // namespace

bool InstrumentCatalog::load (const juce::File& file, juce::String* problem)
{
    // Shared way out for every failure. It publishes too, so that readers on other threads stop
    // seeing the items from before the load.
    const auto refuse = [this, problem] (const juce::String& reason)
    {
        if (problem != nullptr)
            *problem = reason;
        resetToBuiltIns();
        publishSnapshot();
        return false;
    };

    if (problem != nullptr)
        problem->clear();

    // The empty reason leaves problem empty, so a caller can tell a missing file from a damaged
    // one although both return false.
    if (file == juce::File() || ! file.existsAsFile())
        return refuse ({});

    juce::String error;
    const auto bytes = util::readTextFile (file, util::BadUtf8::replace, &error);
    const auto root = bytes.has_value() ? util::parseJson (*bytes, &error) : juce::var();

    // Also reached when the file could not be read, as root is then void, and for valid JSON of
    // another kind, such as a bare array; that last case can leave error empty, hence the
    // substitute text below.
    if (root.getDynamicObject() == nullptr)
    {
        const auto copy = keepDamagedCopy (file);
        const auto why = error.isNotEmpty() ? error : juce::String ("it holds no JSON object");
        return refuse ("Instrument catalog could not be read (" + why + "); using the built-in presets"
                       + (copy != juce::File() ? ", the old file is kept as " + copy.getFileName() : juce::String()));
    }

    // Nothing was cleared up to here, because from this point the load can no longer be refused.
    sources.clear();
    items.clear();
    overrides.clear();
    idIndex.clear();
    updatedAt = (double) root.getProperty ("updated_at", now());

    // A bad entry is skipped alone: an element that is no object or has no root_path does not stop
    // the others from loading.
    if (const auto* list = root.getProperty ("sources", {}).getArray())
        for (const auto& element : *list)
            if (element.getDynamicObject() != nullptr)
                if (auto source = readSource (element); source.root_path.isNotEmpty())
                    sources.push_back (std::move (source));

    if (const auto* list = root.getProperty ("items", {}).getArray())
    {
        // The extra 8 leaves room for the analog presets, should the file lack them.
        items.reserve ((size_t) list->size() + 8);

        for (const auto& element : *list)
            if (element.getDynamicObject() != nullptr)
                if (auto item = readCatalogItem (element); item.id.isNotEmpty())
                    items.push_back (std::move (item));
    }

    // The member name is the item id. No item needs to have that id at this point.
    if (auto* members = root.getProperty ("user_overrides", {}).getDynamicObject())
        for (const auto& member : members->getProperties())
            if (const auto id = member.name.toString(); id.isNotEmpty() && member.value.getDynamicObject() != nullptr)
                overrides[id] = readOverride (member.value);

    // The order matters: presets must exist before overrides can reach them, and the index holds
    // positions in items, so it is built once no more items are added. Publishing comes last
    // because it copies both.
    addMissingBuiltInPresets();
    applyUserOverrides();
    rebuildIdIndex();
    publishSnapshot();
    return true;
}

bool InstrumentCatalog::save (const juce::File& file) const
{
    if (file == juce::File())
        return false;

    const auto folder = file.getParentDirectory();
    // Creates the folder on a first save, when it does not exist yet.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;

    juce::Array<juce::var> sourceList, itemList;
    for (const auto& source : sources)
        sourceList.add (sourceToVar (source));
    for (const auto& item : items)
        itemList.add (itemToVar (item));

    // Keyed by item id, the form in which load reads the overrides back.
    auto* overrideObject = new juce::DynamicObject();
    for (const auto& [id, edit] : overrides)
        overrideObject->setProperty (id, overrideToVar (edit));

    auto* root = new juce::DynamicObject();
    root->setProperty ("schema_version", 1);
    root->setProperty ("catalog_format", "orvane_catalog_v1");
    // A time of 0 means none was set, so the current time is written; the member itself stays
    // unchanged, as this method is const.
    root->setProperty ("updated_at", updatedAt > 0.0 ? updatedAt : now());
    root->setProperty ("sources", sourceList);
    root->setProperty ("items", itemList);
    root->setProperty ("user_overrides", juce::var (overrideObject));

    // Leaves the same line ends on every platform. JSON escapes a carriage return inside a string,
    // so stored texts are not altered.
    const auto json = util::toJson (juce::var (root), false).removeCharacters ("\r");

    return util::replaceFileWithText (file, json).wasOk();
}
} // namespace hxv
