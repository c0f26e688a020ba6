/*
 * Exercises the instrument catalogue from text clean-up to finished lists. The first two tests
 * check the helpers for categories and preset names by themselves, through tables of input and
 * expected text. The other two build whole catalogues, from host entries and from expansion
 * presets, and read them through the entries, the index by id and the category groups. They share
 * no state, so they can run in any order.
 */
#include "ui/arrangement/SharedInstrumentCatalog.h"

#include "instruments/InstrumentPresetRecord.h"

#include <gtest/gtest.h>

namespace
{
using Entry = UI::SharedInstrumentCatalog::Entry;

TEST (SharedInstrumentCatalogTest, CategoriesNormaliseByKeywordInOrder)
{
    struct Case
    {
        juce::String text, expected;
    };
    const juce::String dot = juce::String::charToString (0x00b7);
    // Where two keywords fit, the order of the checks decides: "Bass Drum" must give Drums, not
    // Bass. "tafxy" has fx inside a word, which does not count, so the text becomes its own
    // category with a capital letter. Empty text gives Other.
    for (auto& c : { Case { "Pack " + dot + " Electric Piano", "Keys" }, Case { "Bass Drum", "Drums" }, Case { "", "Other" },
                     Case { "fx", "FX" }, Case { "Foley SFX", "FX" }, Case { "tafxy", "Tafxy" }, Case { "808s", "Bass" },
                     Case { "krar loops", "Ethiopian" }, Case { "choir", "Pad" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (UI::normaliseInstrumentCategory (c.text), c.expected);
    }
}

TEST (SharedInstrumentCatalogTest, ExpansionNamesLoseLeadingWords)
{
    struct Case
    {
        juce::String name, category, expected;
    };
    // Leading words go one after another: "Inst RnB Bass Deep" loses Inst, RnB and the category's
    // own word. A name that would end up empty keeps its text, as "Inst-" does, and "Keysound"
    // stays because keys is only part of the word.
    for (auto& c : { Case { "Inst-Keys-Velvet", "keys", "Velvet" }, Case { "Inst RnB Bass Deep", "Bass", "Deep" },
                     Case { "Kick Hard", "Drums", "Hard" }, Case { " Keys ", "keys", "Keys" }, Case { "Inst-", "keys", "Inst-" },
                     Case { "Inst", "keys", "Inst" }, Case { "Keysound", "keys", "Keysound" } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (UI::cleanExpansionPresetName (c.name, c.category), c.expected);
    }
}

TEST (SharedInstrumentCatalogTest, AssemblyDeduplicatesAndGroupsInCategoryOrder)
{
    // The second id differs from the first only in case, so it counts as a duplicate and the first
    // entry stays.
    const std::vector<Entry> host { { "lib:piano", "Grand", "Piano", "" },
                                    { "LIB:PIANO", "Grand again", "Piano", "" },
                                    { "STUDIO:FM_SOLID_BASS", "Not added", "Bass", "Host" },
                                    { "gm_program:1", "GM One", "Keys", "GM" },
                                    { "lib:zither", "Zither", "Zither", "B Pack" },
                                    { "lib:drum", "Kit", "Drum Kits", "A Pack" },
                                    { "lib:aardvark", "Aardvark", "Aardvark", "B Pack" } };
    auto catalogue = UI::assembleSharedInstrumentCatalog ({}, host);

    EXPECT_EQ (catalogue->entries.front().id, "default_sine");
    EXPECT_EQ (catalogue->indexById.count ("LIB:PIANO"), 0u);
    EXPECT_EQ (catalogue->indexById.count ("gm_program:1"), 1u);
    int analogHosts = 0;
    // The search goes by display name, so it holds whether or not another entry carries that id.
    for (auto& e : catalogue->entries)
        analogHosts += e.displayName == "Not added" ? 1 : 0;
    EXPECT_EQ (analogHosts, 0);

    juce::StringArray order;
    for (auto& g : catalogue->groups)
        order.add (g.category + ":" + g.sources.front().source);
    // Known categories come first in a fixed order, the others follow by name, so Aardvark
    // precedes Zither although the host lists it later. The piano's empty source shows as User
    // Library.
    EXPECT_EQ (order, (juce::StringArray { "Drums:A Pack", "Keys:User Library", "Aardvark:B Pack", "Zither:B Pack" }));

    EXPECT_TRUE (UI::getDefaultSharedInstrumentCatalog()->groups.empty());
    EXPECT_EQ (UI::getDefaultSharedInstrumentCatalog()->indexById.count ("default_sine"), 1u);
}

TEST (SharedInstrumentCatalogTest, ExpansionPresetsBecomeEntries)
{
    hxv::InstrumentPresetRecord keys, bare;
    keys.id = "exp:velvet";
    keys.displayName = "Inst-Keys-Velvet";
    keys.expansionName = " Soul Pack ";
    bare.id = "exp:bare";
    bare.displayName = "Bare";
    // The lists hold plain pointers to the two local records, which must live through the build.
    // The null between them has to be skipped without losing the preset after it.
    UI::PresetsByCategory presets { { "keys", { &keys, nullptr, &bare } } };
    auto catalogue = UI::buildSharedInstrumentCatalog (presets, {});
    const auto& velvet = catalogue->entries[(size_t) catalogue->indexById.at ("exp:velvet")];
    EXPECT_EQ (velvet.displayName, "Velvet");
    EXPECT_EQ (velvet.category, "Keys");
    EXPECT_EQ (velvet.source, "Soul Pack");
    EXPECT_EQ (catalogue->entries[(size_t) catalogue->indexById.at ("exp:bare")].source, "Expansions");
}
} // namespace
