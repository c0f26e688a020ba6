/*
 * Checks the catalogue in memory: its initial presets, lookup by id, listing, searching and user
 * overrides. Most tests start from a small JSON file loaded through a helper, then change the
 * catalogue and compare the ids it lists. Analog presets are real items, while studio presets live
 * in a separate table and appear only in certain lookups and listings. A search base is a prepared
 * view for one filter, and its results must equal those of a direct listing. Some tests apply
 * overrides one after another, so the order of their calls matters.
 */
#include "library/InstrumentCatalog.h"

#include "library/BuiltInCatalogPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the order of the list, which the sorting tests depend on.
juce::StringArray idsOf (const std::vector<hxv::InstrumentCatalogItem>& items)
{
    juce::StringArray ids;
    for (const auto& item : items)
        ids.add (item.id);
    return ids;
}

const juce::StringArray analogIds { "analog:gfunk_whine_lead", "analog:moog_sub_bass",  "analog:warm_analog_pad",
                                    "analog:poly_synth_brass", "analog:talkbox_lead",   "analog:classic_saw_lead",
                                    "analog:funk_clav_synth",  "analog:lofi_warm_keys" };

/** A catalogue whose file holds the given items after the analog presets. */
struct CatalogWithItems
{
    // Takes the items as comma-separated JSON objects without the surrounding brackets, which are
    // added here.
    explicit CatalogWithItems (const juce::String& itemsJson)
    {
        const auto file = folder.getChildFile ("instrument_catalog.json");
        file.replaceWithText ("{\"items\": [" + itemsJson + "]}");
        // A fatal assertion returns from its function and cannot be used in a constructor, so a
        // failed load is only recorded and the test goes on.
        EXPECT_TRUE (catalog.load (file));
    }

    testsupport::TempFolder folder;
    hxv::InstrumentCatalog catalog;
};
} // namespace

TEST (InstrumentCatalog, ANewCatalogueHoldsExactlyTheAnalogPresetsInTableOrder)
{
    // Together with the second clock reading below this brackets the creation time, so the test
    // needs no tolerance.
    const auto before = (double) juce::Time::currentTimeMillis() / 1000.0;
    hxv::InstrumentCatalog catalog;

    EXPECT_EQ (idsOf (catalog.getItems()), analogIds);
    EXPECT_TRUE (catalog.getSources().empty());
    EXPECT_TRUE (catalog.getUserOverrides().empty());
    EXPECT_GE (catalog.getUpdatedAt(), before);
    EXPECT_LE (catalog.getUpdatedAt(), (double) juce::Time::currentTimeMillis() / 1000.0);

    for (const auto& item : catalog.getItems())
    {
        SCOPED_TRACE (item.id);
        EXPECT_EQ (item.pack_name, "Orvane Analog");
        EXPECT_EQ (item.source_type, "orvane_analog");
        EXPECT_TRUE (item.path.isEmpty() && item.pinned_role.isEmpty() && ! item.favorite && ! item.user_edited);
    }

    // The fifth preset of the table, which relies on the order checked above.
    const auto& talkbox = catalog.getItems()[4];
    EXPECT_EQ (talkbox.display_name, "Talkbox Synth Lead");
    EXPECT_EQ (talkbox.tags.joinIntoString (","), "g_funk,funk,formant,analog");

    // The studio presets come from their own table and are not among the items, so they are
    // checked here without the catalogue.
    const auto studio = hxv::getBuiltInStudioPresets();
    ASSERT_EQ (studio.size(), 16u);
    for (const auto& preset : studio)
        EXPECT_TRUE (preset.id.startsWith ("studio:") && preset.pack_name == "Orvane Studio"
                     && preset.source_type == "orvane_studio" && preset.tags[preset.tags.size() - 1] == "studio");
}

TEST (InstrumentCatalog, LookupIsExactForItemsAndIgnoresCaseOnlyForStudioPresets)
{
    // Loading keeps both items with the id "pack:one"; the mixed-case id is there to show that
    // item lookup does not fold case.
    CatalogWithItems c ("{\"id\": \"pack:one\", \"display_name\": \"First\"},"
                        "{\"id\": \"pack:one\", \"display_name\": \"Second\"},"
                        "{\"id\": \"Pack:Case\"}");
    auto& catalog = c.catalog;

    const struct
    {
        const char* id;
        const char* displayName; // empty: not found
    } cases[] = {
        { "STUDIO:CONCERT_HARP", "Concert Harp" },
        { "studio:concert_harp", "Concert Harp" },
        { "analog:moog_sub_bass", "Moog Sub Bass" },
        { "ANALOG:MOOG_SUB_BASS", "" }, // analog presets are items: exact ids only
        { "pack:one", "Second" },        // the later of two items with one id
        { "pack:case", "" },
        { "Pack:Case", "Pack:Case" },     // no display name in the file: the id
        { "", "" },
        { "studio:", "" },
    };

    for (const auto& l : cases)
    {
        SCOPED_TRACE (l.id);
        const auto* item = catalog.findItem (l.id);
        const auto copy = catalog.findItemCopy (l.id);
        // A null pointer and an empty optional both become an empty text, so one column describes
        // both lookups. This works because no item expected to be found has an empty name: without
        // one in the file, it shows its id.
        EXPECT_EQ (item != nullptr ? item->display_name : juce::String(), l.displayName);
        EXPECT_EQ (copy.has_value() ? copy->display_name : juce::String(), l.displayName);
    }
}

TEST (InstrumentCatalog, ListingFiltersSearchesAndSorts)
{
    CatalogWithItems c ("{\"id\": \"sfz:dusty_rhodes\", \"display_name\": \"Dusty Rhodes\", \"family\": \"keys\","
                        " \"pack_name\": \"Crate\", \"source_type\": \"sfz\", \"tags\": [\"lofi\"]},"
                        "{\"id\": \"vst3:keyscape\", \"display_name\": \"Keyscape\", \"family\": \"Keys\","
                        " \"pack_name\": \"VST3 Plugins\", \"source_type\": \"vst3\"},"
                        "{\"id\": \"studio:rhodes_mk1\", \"display_name\": \"My Rhodes\", \"family\": \"Keys\","
                        " \"pack_name\": \"Mine\", \"source_type\": \"orvane_studio\"}");
    auto& catalog = c.catalog;

    // Filters are compared without regard to case or outer blanks, and several words in a search
    // must all match: "rhodes lofi" drops "My Rhodes", which has no lofi tag. The Keys results are
    // ordered by pack: Crate, Mine, then Orvane Analog. Studio presets appear for the "studio"
    // filter even without words, but under a family such as "strings" only when something is
    // searched.
    const struct
    {
        const char* search;
        const char* filter;
        juce::StringArray ids;
    } cases[] = {
        { "", "studio",
          { "studio:808_sub_glide", "studio:fm_solid_bass", "studio:upright_acoustic_bass", "studio:section_brass_horns",
            "studio:gm_808_drum_kit", "studio:gm_acoustic_drum_kit", "studio:acoustic_guitar", "studio:ethiopian_krar",
            "studio:crystal_dx_bell", "studio:clavinet_d6", "studio:rhodes_mk1", "studio:wurlitzer_200a",
            "studio:airy_flute_washint", "studio:vocal_choir_pad", "studio:concert_harp",
            "studio:warm_string_ensemble" } },
        // By family, then pack, then name; the item under a studio id stands in for that preset.
        { "rhodes", " Keys ", { "sfz:dusty_rhodes", "studio:rhodes_mk1", "analog:lofi_warm_keys" } },
        { "rhod", "", { "sfz:dusty_rhodes", "studio:rhodes_mk1", "analog:lofi_warm_keys" } },
        { "rhodes lofi", "All", { "sfz:dusty_rhodes", "analog:lofi_warm_keys" } },
        { "", "Orvane Analog",
          { "analog:moog_sub_bass", "analog:poly_synth_brass", "analog:funk_clav_synth", "analog:lofi_warm_keys",
            "analog:classic_saw_lead", "analog:gfunk_whine_lead", "analog:talkbox_lead", "analog:warm_analog_pad" } },
        { "", "plugins", { "vst3:keyscape" } },
        { "harp", "strings", { "studio:concert_harp" } },
        { "", "strings", {} }, // no words: no studio presets
        { "zzz", "All", {} },
    };

    for (const auto& l : cases)
    {
        SCOPED_TRACE (juce::String (l.search) + " / " + l.filter);
        // Whole arrays are compared, so a wrong order fails as well as a wrong selection.
        EXPECT_EQ (idsOf (catalog.listItems (l.search, l.filter)), l.ids);
    }

    // Everything but the studio presets: the eleven items, the one under a studio id included.
    const auto all = idsOf (catalog.listItems ({}, "All"));
    EXPECT_EQ (all.size(), 11);
    EXPECT_TRUE (all.contains ("studio:rhodes_mk1"));
    EXPECT_FALSE (all.contains ("studio:concert_harp"));

    // Favourites first, then pinned items, whatever their family.
    catalog.setUserOverride ("vst3:keyscape", {}, {}, {}, {}, true, {});
    // The pin alone, without the favourite flag, is enough to move this item ahead of unpinned
    // ones.
    catalog.setUserOverride ("analog:moog_sub_bass", {}, {}, {}, {}, false, "bass");
    const auto sorted = idsOf (catalog.listItems ({}, "All"));
    // Keyscape leads although its family Keys sorts after Bass; being a favourite counts before
    // family, and also before the pin of the next item.
    EXPECT_EQ (sorted[0], "vst3:keyscape");
    EXPECT_EQ (sorted[1], "analog:moog_sub_bass");
    EXPECT_EQ (sorted[2], "analog:poly_synth_brass"); // Brass, the first family of the rest
}

TEST (InstrumentCatalog, ASearchBaseNarrowsToWhatListingGivesInTheSameOrder)
{
    // Ties in family, pack and name keep the file's order; favourites, pins, plug-ins, a studio id and
    // mixed case all take part.
    juce::String json;
    // The families mix upper and lower case on purpose, as the pack names "Pack A" and "Pack b" do
    // below, so that sorting and filtering must agree on how case is treated.
    const char* families[] = { "Keys", "bass", "Drums", "Lead", "Strings" };
    const char* sources[] = { "sfz", "sfz", "vst3", "sf2" };
    // Sixty is 3 times 4 times 5, so each combination of the remainders that choose name, source
    // and family occurs once. It also gives ties: items 10 and 40 are both "Item 0" of family Keys
    // in "Pack A", and only their place in the file orders them.
    for (int i = 0; i < 60; ++i)
        json << (i > 0 ? "," : "") << "{\"id\": \"" << (juce::String (sources[i % 4]) == "vst3" ? "vst3" : "sfz")
             << ":item" << i << "\", \"display_name\": \"" << (i % 3 == 0 ? "Dusty Rhodes" : "Item " + juce::String (i % 5))
             << "\", \"family\": \"" << families[i % 5] << "\", \"pack_name\": \"Pack " << (i % 2 == 0 ? "A" : "b")
             << "\", \"source_type\": \"" << sources[i % 4] << "\", \"tags\": [\"" << (i % 4 == 0 ? "LoFi" : "warm") << "\"]}";
    // Takes the id of a studio preset, so both ways of searching must use this item in place of
    // the preset.
    json << ",{\"id\": \"studio:rhodes_mk1\", \"display_name\": \"My Rhodes\", \"family\": \"Keys\","
            " \"pack_name\": \"Mine\", \"source_type\": \"orvane_studio\"}";
    // Holds capital umlauts inside words, an empty tag, and a pack that differs from "Pack A" only
    // in case.
    json << ",{\"id\": \"sfz:fluegel\", \"display_name\": \"\\u00c4RGER Fl\\u00dcgel\", \"family\": \"keys\","
            " \"pack_name\": \"pack A\", \"source_type\": \"sfz\", \"tags\": [\"Stra\\u00dfe\", \"\"]}";
    CatalogWithItems c (json);
    auto& catalog = c.catalog;
    // One favourite that is not pinned; the next line pins an item that is no favourite, so the
    // two ranks are tested apart.
    catalog.setUserOverride ("sfz:item7", {}, {}, {}, {}, true, {});
    catalog.setUserOverride ("vst3:item2", {}, {}, {}, {}, false, "keys");
    catalog.setUserOverride ("sfz:item30", {}, {}, {}, {}, true, "bass");

    const char* filters[] = { "All", "", "Keys", " bass ", "Drums", "Analog", "Studio", "VST3", "Strings", "Pad" };
    // The list grows one word letter by letter, as typing does, and adds blanks only, a lone
    // hyphen and words run together. "DustyRhodes" would show a difference if one of the two
    // searches joined words without a gap and the other did not.
    const char* searches[] = { "", "r", "rh", "rhod", "RHODES", "rhodes lofi", "item 3", "pack b", "warm", "vst3",
                               "keys", "bass", "lofiwarm", "DustyRhodes", "sub", "zzz", "  ", "-",
                               "\u00e4rger", "FL\u00dcGEL", "stra\u00dfe fl\u00fc" };

    for (const auto* filter : filters)
    {
        // Made once per filter and used for all the searches, so a search that altered the base
        // would spoil the ones after it.
        const auto base = catalog.makeSearchBase (filter);
        for (const auto* text : searches)
        {
            // Some texts hold UTF-8 bytes beyond ASCII, which the plain string constructor does
            // not decode.
            const auto search = juce::String::fromUTF8 (text);
            SCOPED_TRACE ("\"" + search + "\" / " + filter);
            juce::StringArray searched;
            // The search gives positions in the base's own list, not in the catalogue's, so they
            // are only valid together with this base.
            for (const int index : hxv::InstrumentCatalog::search (base, search))
                searched.add (base.items[(size_t) index]->id);
            // The expected value is whatever listing gives, so this proves that the two agree, not
            // that either is right; the tests with fixed results cover that.
            EXPECT_EQ (searched, idsOf (catalog.listItems (search, filter)));
        }
    }

    // Letters beyond ASCII are found whatever their case.
    for (const auto* text : { "\u00e4rger", "FL\u00dcGEL", "fl\u00fcgel stra\u00dfe" })
        EXPECT_TRUE (idsOf (catalog.listItems (juce::String::fromUTF8 (text), "Keys")).contains ("sfz:fluegel")) << text;
}

TEST (InstrumentCatalog, ASearchBaseKeepsWhatItListedThroughChangesAndANewOneSeesThem)
{
    CatalogWithItems c ("{\"id\": \"sfz:a\", \"display_name\": \"Dusty Rhodes\", \"family\": \"Keys\", \"pack_name\": \"P\"},"
                        "{\"id\": \"sfz:b\", \"display_name\": \"Wurli\", \"family\": \"Keys\", \"pack_name\": \"P\"}");
    auto& catalog = c.catalog;
    // Joins id and name so that an outdated name is noticed even when the id is right. It uses
    // only the base, never the catalogue, which is what lets an old base be searched after the
    // catalogue has changed.
    const auto found = [] (const hxv::InstrumentCatalog::SearchBase& base, const char* text)
    {
        juce::StringArray ids;
        for (const int index : hxv::InstrumentCatalog::search (base, text))
            ids.add (base.items[(size_t) index]->id + "=" + base.items[(size_t) index]->display_name);
        return ids;
    };
    // Gives the same "id=name" form from a direct listing of the current catalogue, fixed to the
    // Keys filter, so both results can be compared as they are.
    const auto listed = [&catalog] (const char* text)
    {
        juce::StringArray ids;
        for (const auto& item : catalog.listItems (text, "Keys"))
            ids.add (item.id + "=" + item.display_name);
        return ids;
    };

    // This base is kept through all the changes below and searched again at the end.
    const auto before = catalog.makeSearchBase ("Keys");
    // The results are kept as text, so later changes to the items cannot alter what is expected.
    const auto rhodesBefore = listed ("rhodes"), allBefore = listed ("");
    ASSERT_TRUE (rhodesBefore.contains ("sfz:a=Dusty Rhodes"));

    // A renamed item is found by its new name at once, and a filter made in between does not
    // keep the old texts.
    catalog.setUserOverride ("sfz:b", {}, {}, "Suitcase Rhodes", {}, true, {});
    EXPECT_TRUE (found (catalog.makeSearchBase ("Keys"), "suitcase").contains ("sfz:b=Suitcase Rhodes"));
    // The result is dropped; the call only puts another filter between two uses of "Keys", so
    // anything remembered for the last filter is replaced.
    catalog.makeSearchBase ("All");
    catalog.setUserOverride ("sfz:a", {}, {}, "Upright", {}, false, {});
    // Both old and new names are searched: "dusty" must no longer find the item now called
    // "Upright", and "suitcase" must still find the other one.
    for (const auto* text : { "", "rhodes", "suitcase", "upright", "dusty" })
        EXPECT_EQ (found (catalog.makeSearchBase ("Keys"), text), listed (text)) << text;

    // The catalogue read again from a file without them: the first base still lists what it did.
    const auto file = c.folder.getChildFile ("other.json");
    file.replaceWithText ("{\"items\": [{\"id\": \"sfz:c\", \"display_name\": \"Rhodes Three\", \"family\": \"Keys\"}]}");
    // Loading replaces the items the first base was made from, so the base has to keep its own
    // hold on them for the next two checks to work.
    ASSERT_TRUE (catalog.load (file));
    EXPECT_EQ (found (before, "rhodes"), rhodesBefore);
    EXPECT_EQ (found (before, ""), allBefore);
    EXPECT_EQ (found (catalog.makeSearchBase ("Keys"), "rhodes"), listed ("rhodes"));
    // The comparison above would also pass if both lists were empty; this line makes sure the new
    // item is really there.
    EXPECT_TRUE (listed ("rhodes").contains ("sfz:c=Rhodes Three"));
}

TEST (InstrumentCatalog, EveryChangeOfTheItemsRaisesTheChangeCount)
{
    CatalogWithItems c ("{\"id\": \"sfz:a\", \"display_name\": \"A\", \"family\": \"Keys\", \"pack_name\": \"P\"}");
    auto& catalog = c.catalog;

    // Only a rise is checked, not its size, so one change may count more than one step.
    auto count = catalog.getChangeCount();
    catalog.setUserOverride ("sfz:a", {}, {}, {}, {}, true, {});
    EXPECT_GT (catalog.getChangeCount(), count);

    count = catalog.getChangeCount();
    // The same file is read again: a load counts as a change even if the items come out the same.
    EXPECT_TRUE (catalog.load (c.folder.getChildFile ("instrument_catalog.json")));
    EXPECT_GT (catalog.getChangeCount(), count);

    count = catalog.getChangeCount();
    // The list is empty and the catalogue holds no plug-in items, yet the call still raises the
    // count.
    catalog.refreshVst3Items ({});
    EXPECT_GT (catalog.getChangeCount(), count);
}

TEST (InstrumentCatalog, UserOverridesKeepTheItemsValuesUnlessGivenAndPinsAreExclusive)
{
    hxv::InstrumentCatalog catalog;
    const auto updatedBefore = catalog.getUpdatedAt();

    // Nothing given but the flags: the item keeps its own values and gets them.
    catalog.setUserOverride ("analog:moog_sub_bass", " ", "", "", {}, true, " Bass ");
    const auto* moog = catalog.findItem ("analog:moog_sub_bass");
    ASSERT_NE (moog, nullptr);
    EXPECT_EQ (moog->display_name, "Moog Sub Bass");
    EXPECT_EQ (moog->family, "Bass");
    EXPECT_EQ (moog->canonical_role, "moog_bass");
    EXPECT_EQ (moog->tags.joinIntoString (","), "g_funk,funk,sub,moog,analog");
    EXPECT_TRUE (moog->favorite && moog->user_edited);
    EXPECT_EQ (moog->pinned_role, "bass");
    EXPECT_GE (catalog.getUpdatedAt(), updatedBefore);

    // Another item takes the pin: the first item and its override lose it.
    catalog.setUserOverride ("analog:lofi_warm_keys", "bass", " Sub_Keys ", " Bass Keys ", { "low" }, false, "BASS");
    const auto* keys = catalog.findItem ("analog:lofi_warm_keys");
    EXPECT_EQ (keys->pinned_role, "bass");
    EXPECT_EQ (keys->family, "Bass");
    EXPECT_EQ (keys->canonical_role, "sub_keys");
    EXPECT_EQ (keys->display_name, "Bass Keys");
    EXPECT_EQ (keys->tags.joinIntoString (","), "low");
    EXPECT_TRUE (catalog.findItem ("analog:moog_sub_bass")->pinned_role.isEmpty());
    // The stored override must lose the pin as well as the item: overrides are applied again on
    // loading, and an old pin left there would come back beside the new one.
    EXPECT_TRUE (catalog.getUserOverrides().at ("analog:moog_sub_bass").pinned_role.isEmpty());
    EXPECT_TRUE (catalog.findItem ("analog:moog_sub_bass")->favorite); // the rest of its edit stays

    // A studio preset is no item: its override is kept but changes nothing visible.
    catalog.setUserOverride ("studio:concert_harp", "Pad", {}, "Harp!", {}, true, {});
    EXPECT_EQ (catalog.getUserOverrides().at ("studio:concert_harp").display_name, "Harp!");
    // Lookup still gives the name from the preset table, since there is no item for the override
    // to act on.
    EXPECT_EQ (catalog.findItem ("studio:concert_harp")->display_name, "Concert Harp");
    EXPECT_EQ (catalog.getItems().size(), 8u);

    // An empty id does nothing.
    catalog.setUserOverride ({}, "Pad", {}, "x", {}, true, "pad");
    // The moog bass, the warm keys and the harp; the call with the empty id must not add a fourth.
    EXPECT_EQ (catalog.getUserOverrides().size(), 3u);
}
