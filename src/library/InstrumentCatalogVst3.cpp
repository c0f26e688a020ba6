/*
 * Rebuilds the catalogue's plug-in items from a list of plug-ins. Old "vst3" items are dropped,
 * then each entry with a new id is classified by name and added. Items of other kinds are not
 * removed.
 */
#include "library/InstrumentCatalog.h"

#include "library/InstrumentNameWords.h"
#include "library/Vst3PluginClassification.h"

#include <algorithm>
#include <set>

namespace hxv
{
namespace
{
// An entry without an id gets one from its name, maker and file, so the same entry has the same id
// after each refresh and the user's edits, kept by id, still find it. The hash separates plug-ins
// with equal names.
juce::String canonicalPluginId (const PluginCatalogEntry& entry)
{
    const auto id = entry.id.trim();
    if (id.isNotEmpty())
        return id.startsWithIgnoreCase ("vst3:") ? id : "vst3:" + id;

    const auto slug = makeIdSlug (entry.name).substring (0, 32);
    return "vst3:" + (slug.isNotEmpty() ? slug + "_" : juce::String())
           + hashHex8 (entry.name + ":" + entry.manufacturer + ":" + entry.file);
}
} // namespace

int InstrumentCatalog::refreshVst3Items (const std::vector<PluginCatalogEntry>& plugins)
{
    items.erase (std::remove_if (items.begin(), items.end(), [] (const InstrumentCatalogItem& item)
                                 { return item.source_type == "vst3"; }),
                 items.end());

    std::set<juce::String> usedIds;
    int count = 0;

    for (const auto& entry : plugins)
    {
        const auto id = canonicalPluginId (entry);
        // Ids that differ only in case count as one, and the first entry wins.
        if (! usedIds.insert (id.toLowerCase()).second)
            continue;

        PluginInstrumentInfo info;
        info.id = id;
        info.displayName = entry.name;
        info.manufacturer = entry.manufacturer;
        info.category = entry.category;
        const auto names = classifyVst3Plugin (info);

        InstrumentCatalogItem item;
        item.id = id;
        item.display_name = names.displayName;
        item.family = normaliseFamilyName (names.family);
        item.canonical_role = names.canonicalRole;
        // A blank maker would leave the item without a pack name.
        item.pack_name = entry.manufacturer.trim().isNotEmpty() ? entry.manufacturer.trim() : juce::String ("VST3 Plugins");
        item.source_type = "vst3";
        item.path = entry.file.trim().replaceCharacter ('\\', '/');
        item.tags = names.tags;
        addTag (item.tags, "vst3");
        items.push_back (std::move (item));
        ++count;
    }

    finishItemChange();
    return count;
}
} // namespace hxv
