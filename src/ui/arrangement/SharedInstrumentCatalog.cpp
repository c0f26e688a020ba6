/*
 * Merges built-in, expansion and host instruments into one flat entry list with an index by id,
 * then files part of that list into groups by category and source. Expansion presets are first
 * turned into entries with cleaned names and normalised categories, and then take the same path as
 * host entries. Groups refer to entries by position, so the entry list must not be reordered once
 * they are built. Where two entries share an id, the one added first stays.
 */
#include "ui/arrangement/SharedInstrumentCatalog.h"

#include "instruments/BuiltInSynthPresets.h"
#include "instruments/InstrumentPresetRecord.h"

#include <algorithm>
#include <set>

namespace UI
{
namespace
{
using Entry = SharedInstrumentCatalog::Entry;

// Matches case-sensitively and inside words, so callers pass lowered text and lower-case words.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}

juce::String categoryKeyPart (const juce::String& category)
{
    // Keeps what follows the last middle dot: "Pack · Bass" gives "Bass". Without a dot the whole
    // text is kept, and so it is when nothing follows the dot.
    auto part = category.fromLastOccurrenceOf (juce::String::charToString (0x00b7), false, false).trim();
    return part.isEmpty() ? category.trim() : part;
}

void addCatalogEntryIfNew (SharedInstrumentCatalog& catalogue, std::set<juce::String>& seen, const Entry& entry)
{
    // Ids are compared without regard to case, but indexById is keyed by the id as written. An
    // entry with an empty id is dropped.
    if (entry.id.isEmpty() || ! seen.insert (entry.id.toLowerCase()).second)
        return;
    // The size before push_back is the position the new entry will get, so this must come first.
    catalogue.indexById[entry.id.toStdString()] = (int) catalogue.entries.size();
    catalogue.entries.push_back (entry);
}

bool isGroupedEntry (const juce::String& id)
{
    // Entries refused here stay in the list and can be found by id; they are only left out of the
    // groups.
    return id.isNotEmpty() && id != "default_sine" && ! id.startsWith ("gm_program:") && ! id.startsWith ("midi:")
           && ! hxv::isBuiltInSynthPresetId (id);
}
} // namespace

juce::String normaliseInstrumentCategory (const juce::String& category)
{
    const auto part = categoryKeyPart (category);
    const auto lower = part.toLowerCase();
    // The first match wins, so the order of these tests matters: "Bass Drum" becomes "Drums" and
    // "Synth Bass" becomes "Bass". The names returned must be spelt as in instrumentCategoryRank,
    // or they lose their place in the order.
    if (containsAny (lower, { "drum", "perc", "kit" }))
        return "Drums";
    if (containsAny (lower, { "bass", "808" }))
        return "Bass";
    if (containsAny (lower, { "key", "piano", "organ", "rhodes" }))
        return "Keys";
    if (containsAny (lower, { "guitar", "gtr" }))
        return "Guitar";
    if (containsAny (lower, { "string", "violin", "cello" }))
        return "Strings";
    if (containsAny (lower, { "brass", "horn", "sax", "trumpet" }))
        return "Brass";
    if (containsAny (lower, { "synth", "lead", "pluck", "arp" }))
        return "Synth";
    if (containsAny (lower, { "pad", "choir", "vocal" }))
        return "Pad";
    if (containsAny (lower, { "ethio", "krar", "masenqo", "washint", "kebero" }))
        return "Ethiopian";
    if (lower == "fx" || containsAny (lower, { "sfx", "effect" }))
        return "FX";
    if (part.isEmpty())
        return "Other";
    // An unknown category keeps its own name with a capital first letter: "mallets" gives
    // "Mallets".
    return part.substring (0, 1).toUpperCase() + part.substring (1);
}

int instrumentCategoryRank (const juce::String& category)
{
    static const juce::StringArray order { "Drums", "Bass", "Keys", "Guitar", "Strings",
                                           "Brass", "Synth", "Pad", "Ethiopian", "FX" };
    const int index = order.indexOf (category);
    // Categories outside the list, "Other" among them, share rank 10 and so come after the ten
    // listed.
    return index < 0 ? 10 : index;
}

bool stripLeadingWord (juce::String& text, const juce::String& word)
{
    const auto trimmed = text.trim();
    // The text must be longer than the word, which also makes the character after it valid to
    // read. That character has to be a separator: "Bass-Line" becomes "Line", while "Bassline" and
    // a bare "Bass" stay. text changes only when true is returned.
    if (trimmed.length() > word.length() && trimmed.startsWithIgnoreCase (word))
    {
        const auto next = trimmed[word.length()];
        if (next == ' ' || next == '-' || next == '_')
        {
            text = trimmed.substring (word.length() + 1).trim();
            return true;
        }
    }
    return false;
}

juce::String cleanExpansionPresetName (const juce::String& name, const juce::String& category)
{
    auto text = name.trim();
    // The condition does the work, removing both prefixes in any order and number; each success
    // shortens the text, so the loop ends. "Inst RnB Kick Deep" becomes "Kick Deep", and under
    // "drums" then "Deep".
    while (text.isNotEmpty() && (stripLeadingWord (text, "Inst") || stripLeadingWord (text, "RnB")))
    {
    }

    static const std::map<juce::String, juce::String> words { { "bass", "Bass" },       { "keys", "Keys" },
                                                              { "synth", "Synth" },     { "pad", "Pad" },
                                                              { "guitar", "Guitar" },   { "strings", "Strings" },
                                                              { "brass", "Brass" },     { "fx", "FX" } };
    const auto key = categoryKeyPart (category).toLowerCase();
    if (key == "drums" || key == "drumkits")
    {
        // At most one drum word goes, so "Kick Snare Mix" keeps "Snare Mix".
        for (auto* word : { "Kick", "Snare", "Hat", "Clap" })
            if (stripLeadingWord (text, word))
                break;
    }
    else if (auto found = words.find (key); found != words.end())
    {
        stripLeadingWord (text, found->second);
    }
    // Stripping can use up the whole name, as with "Kick-"; the name then comes back as it was
    // given.
    return text.isNotEmpty() ? text : name;
}

std::shared_ptr<SharedInstrumentCatalog> assembleSharedInstrumentCatalog (const std::vector<Entry>& expansionEntries,
                                                                          const std::vector<Entry>& hostEntries)
{
    auto catalogue = std::make_shared<SharedInstrumentCatalog>();
    catalogue->entries.reserve (expansionEntries.size() + hostEntries.size() + 1);
    std::set<juce::String> seen;

    // The order of these additions sets which entry wins a shared id: the default, built-in
    // presets, expansions, then the host. It also puts the default sine at index 0.
    addCatalogEntryIfNew (*catalogue, seen, { "default_sine", "Default (Sine)", "Default", {} });
    for (auto& preset : hxv::getAnalogSynthPresets())
        addCatalogEntryIfNew (*catalogue, seen, { preset.id, preset.name + " (Analog)", preset.category, "Orvane Analog" });
    for (auto& preset : hxv::getStudioSynthPresets())
        addCatalogEntryIfNew (*catalogue, seen, { preset.id, preset.name + " (Studio)", preset.category, "Orvane Studio" });
    for (auto& entry : expansionEntries)
        addCatalogEntryIfNew (*catalogue, seen, entry);
    for (auto& entry : hostEntries)
        addCatalogEntryIfNew (*catalogue, seen, entry);

    // category -> source (code-point order) -> entry indexes
    std::map<juce::String, std::map<std::string, std::vector<int>>> filed;
    std::map<std::string, juce::String> sourceNames;
    for (int i = 0; i < (int) catalogue->entries.size(); ++i)
    {
        const auto& entry = catalogue->entries[(size_t) i];
        if (! isGroupedEntry (entry.id))
            continue;
        // Entries without a source are filed together under one fixed name.
        const auto source = entry.source.isEmpty() ? juce::String ("User Library") : entry.source;
        const auto sourceKey = source.toStdString();
        sourceNames[sourceKey] = source;
        filed[normaliseInstrumentCategory (entry.category)][sourceKey].push_back (i);
    }

    std::vector<juce::String> categories;
    for (auto& item : filed)
        categories.push_back (item.first);
    // Listed categories come in rank order, and those sharing rank 10 alphabetically without
    // regard to case.
    std::stable_sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b) {
        const int ra = instrumentCategoryRank (a), rb = instrumentCategoryRank (b);
        return ra != rb ? ra < rb : a.compareIgnoreCase (b) < 0;
    });

    for (auto& category : categories)
    {
        SharedInstrumentCatalog::CategoryGroup group;
        group.category = category;
        for (auto& [sourceKey, indexes] : filed[category])
        {
            // Only the indexes are sorted, so the positions held in indexById stay valid. Entries
            // with equal names keep the order in which they were added.
            auto sorted = indexes;
            std::stable_sort (sorted.begin(), sorted.end(), [&] (int a, int b) {
                return catalogue->entries[(size_t) a].displayName.compareIgnoreCase (
                           catalogue->entries[(size_t) b].displayName)
                       < 0;
            });
            // Counted before the next line moves the indexes out of sorted.
            group.totalCount += (int) sorted.size();
            group.sources.push_back ({ sourceNames[sourceKey], std::move (sorted) });
        }
        catalogue->groups.push_back (std::move (group));
    }
    return catalogue;
}

std::shared_ptr<SharedInstrumentCatalog> buildSharedInstrumentCatalog (const PresetsByCategory& expansionPresets,
                                                                       const std::vector<Entry>& hostEntries)
{
    size_t count = 0;
    // The count only sizes the reservation; it includes null records, which the loop below skips.
    for (auto& item : expansionPresets)
        count += item.second.size();

    std::vector<Entry> expansionEntries;
    expansionEntries.reserve (count);
    for (auto& [category, records] : expansionPresets)
        for (auto* record : records)
            if (record != nullptr)
            {
                const auto pack = record->expansionName.trim();
                expansionEntries.push_back ({ record->id,
                                              cleanExpansionPresetName (record->displayName, category),
                                              normaliseInstrumentCategory (category),
                                              pack.isEmpty() ? juce::String ("Expansions") : pack });
            }
    // The categories are normalised again when grouped, which leaves names such as "Drums" or "FX"
    // unchanged. Host entries get that step only there and keep their own category text.
    return assembleSharedInstrumentCatalog (expansionEntries, hostEntries);
}

std::shared_ptr<SharedInstrumentCatalog> getDefaultSharedInstrumentCatalog()
{
    // Built-in presets are never grouped, so this catalogue has no groups.
    static const auto catalogue = assembleSharedInstrumentCatalog ({}, {});
    return catalogue;
}
} // namespace UI
