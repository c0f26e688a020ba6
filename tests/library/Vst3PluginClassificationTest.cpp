/*
 * Checks how plugin descriptions become catalog entries. The first test classifies plugins from
 * name, category and maker and compares family, role and tags. The second refreshes a catalog
 * several times with different plugin lists, and checks that plugin items are replaced while the
 * catalog's other items and the user's overrides stay.
 */
#include "library/Vst3PluginClassification.h"

#include <gtest/gtest.h>

TEST (Vst3PluginClassification, NamesCategoriesAndMakersGiveFamilyRoleAndTags)
{
    // The tags are compared as one joined string, so their order counts too. Halo One shows the
    // maker deciding when the name says nothing, and with an unknown maker the fallback is Lead
    // without a lead tag. SubLab and Sublab differ in one capital and get different roles, so a
    // name must not be lowercased before it is classified.
    const struct
    {
        const char *name, *category, *maker, *family, *role, *tags;
    } cases[] = {
        { "Serum", "Instrument|Synth", "Xfer", "Lead", "synth_lead", "vst3,synth,lead" },
        { "Keyscape", "", "", "Keys", "keys", "vst3,keys" },
        { "Keyscape", "Instrument|Piano", "", "Keys", "piano", "vst3,keys,piano" },
        { "LABS", "", "", "Keys", "keys", "vst3,sampler,keys" },
        { "Halo One", "", "Spitfire Audio", "Keys", "keys", "vst3,sampler,keys" },
        { "Halo One", "", "Other", "Lead", "synth_lead", "vst3,synth" },
        { "SubLab", "", "", "Bass", "synth_bass", "vst3,bass,synth_bass" },
        { "Sublab", "", "", "Bass", "808_bass", "vst3,bass,808_bass" },
        { "TB-303 Bass Line", "", "", "Bass", "synth_bass", "vst3,bass,synth_bass" },
        { "808 Studio", "", "", "Bass", "808_bass", "vst3,bass,808_bass" },
        { "Drum Synth", "", "", "Drums", "drum_kit", "vst3,drums,drum_kit" },
        { "Sax Solo", "", "", "Brass", "sax", "vst3,brass,sax" },
        { "Talkbox", "", "", "FX", "vocal", "vst3,fx" },
        { "Nylon", "", "", "Guitar", "guitar", "vst3,guitar" },
        { "BBC Orchestra", "", "", "Strings", "strings", "vst3,strings" },
        { "Omnisphere", "", "", "Pad", "warm_pad", "vst3,pad,warm_pad" },
    };
    for (const auto& c : cases)
    {
        hxv::PluginInstrumentInfo info;
        info.displayName = c.name;
        info.category = c.category;
        info.manufacturer = c.maker;
        const auto result = hxv::classifyVst3Plugin (info);
        EXPECT_EQ (result.family, c.family) << c.name;
        EXPECT_EQ (result.canonicalRole, c.role) << c.name;
        EXPECT_EQ (result.tags.joinIntoString (","), c.tags) << c.name;
    }

    // Without a name, the display name is the id after its vst3: prefix; an id without that prefix
    // gives the general name instead.
    hxv::PluginInstrumentInfo unnamed;
    unnamed.id = "vst3:abc";
    EXPECT_EQ (hxv::classifyVst3Plugin (unnamed).displayName, "abc");
    unnamed.id = "abc";
    const auto fallback = hxv::classifyVst3Plugin (unnamed);
    EXPECT_EQ (fallback.displayName, "VST3 Instrument");
    EXPECT_EQ (fallback.family, "Lead");
}

TEST (Vst3PluginClassification, ARefreshReplacesThePluginItemsAndKeepsTheirOverrides)
{
    hxv::InstrumentCatalog catalog;
    // Four entries give three items: Serum and serum count as one id regardless of case, and the
    // first entry wins. VST3:Upper already carries the prefix and does not get a second one.
    const std::vector<hxv::PluginCatalogEntry> plugins {
        { "Serum", "Serum", "Xfer", "Instrument|Synth", "C:\\Plugins\\Serum.vst3" },
        { "serum", "Serum Copy", "Xfer", "", "" },
        { "VST3:Upper", "Upper", "", "", "" },
        { "", "", "", "", "" },
    };
    EXPECT_EQ (catalog.refreshVst3Items (plugins), 3);

    const auto& items = catalog.getItems();
    // Eight items that are not plugins come first, so the three plugin items sit at 8 to 10.
    ASSERT_EQ (items.size(), 11u);
    EXPECT_EQ (items[8].id, "vst3:Serum");
    EXPECT_EQ (items[8].pack_name, "Xfer");
    EXPECT_EQ (items[8].path, "C:/Plugins/Serum.vst3");
    EXPECT_EQ (items[8].tags.joinIntoString (","), "vst3,synth,lead");
    EXPECT_EQ (items[9].id, "VST3:Upper");
    EXPECT_EQ (items[9].pack_name, "VST3 Plugins");
    EXPECT_EQ (items[10].id, "vst3:980630f5");

    catalog.setUserOverride ("vst3:Serum", {}, {}, {}, {}, true, {});
    // The Serum item is built anew here, so its favorite mark can only come from the stored
    // override.
    EXPECT_EQ (catalog.refreshVst3Items ({ plugins[0] }), 1);
    ASSERT_NE (catalog.findItem ("vst3:Serum"), nullptr);
    EXPECT_TRUE (catalog.findItem ("vst3:Serum")->favorite);

    // An empty list removes every plugin item and leaves the first eight.
    EXPECT_EQ (catalog.refreshVst3Items ({}), 0);
    EXPECT_EQ (catalog.getItems().size(), 8u);
    EXPECT_EQ (catalog.findItem ("vst3:Serum"), nullptr);
}
