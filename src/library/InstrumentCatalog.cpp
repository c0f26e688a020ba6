#include "library/InstrumentCatalog.h"

#include "util/Json.h"
#include "util/Utf8Text.h"

namespace hxv
{
juce::File getInstrumentCatalogFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".orvane")
        .getChildFile ("instrument_catalog.json");
}

juce::Result InstrumentCatalog::load (const juce::File& file)
{
    items.clear();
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

    rebuildIndex();
    return juce::Result::ok();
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
