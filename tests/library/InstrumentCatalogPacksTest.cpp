/*
 * Indexes small sample packs in a temporary folder and checks the sources and items the catalogue
 * makes of them. Adding a folder records one source and its items, and adding it again replaces
 * them instead of doubling them. Reindexing then compares the recorded state with the disk, while
 * library copies move a source's root into the library folder. Each test builds up one catalogue
 * step by step, so later expectations depend on the folders added before.
 */
#include "library/InstrumentCatalog.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

int itemsOfPack (const hxv::InstrumentCatalog& catalog, const juce::String& pack)
{
    int count = 0;
    for (const auto& item : catalog.getItems())
        count += item.pack_name == pack ? 1 : 0;
    return count;
}
} // namespace

TEST (InstrumentCatalogPacks, PathKeysCompareFoldersByTheirSeparatorsAndTrailingSlashes)
{
    // Outer blanks and the closing separator go, and backslashes become slashes, so different
    // spellings of one folder give one key.
    EXPECT_EQ (hxv::catalogPathKey ("  C:\\Packs\\Drums\\ "), "C:/Packs/Drums");
    EXPECT_EQ (hxv::catalogPathKey ("/a/b///"), "/a/b");
    // The root is the exception to cutting trailing slashes: without its only one the key would be
    // empty.
    EXPECT_EQ (hxv::catalogPathKey ("/"), "/");
    // File names are case-sensitive here, so letter case tells folders apart.
    EXPECT_NE (hxv::catalogPathKey ("/a/Drums"), hxv::catalogPathKey ("/a/drums"));

    hxv::InstrumentCatalogItem item;
    item.source_type = "audio";
    item.path = "/a/b/c.wav";
    EXPECT_TRUE (hxv::isItemUnderRoot (item, "/a/b"));
    EXPECT_FALSE (hxv::isItemUnderRoot (item, "/a/bc"));
    // The path is unchanged here; a plug-in item does not count as part of a folder even when its
    // file lies inside it.
    item.source_type = "vst3";
    EXPECT_FALSE (hxv::isItemUnderRoot (item, "/a/b"));
}

TEST (InstrumentCatalogPacks, AFolderAddedTwiceIsOneSourceWithOneSetOfItems)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("My Pack");
    ASSERT_TRUE (testsupport::writeFiles (pack, { "Kicks/Kick 01.wav", "Keys/Rhodes.sfz", "Keys/Rhodes.wav" }));
    hxv::InstrumentCatalog catalog;

    // Three files give two items: the Rhodes pair, an sfz and a wav of the same name, counts as
    // one. The source's file count below is still 3.
    EXPECT_EQ (catalog.addPackFolder (pack, false, temp.getChildFile ("library")), 2);
    EXPECT_EQ (catalog.addPackFolder (juce::File (pack.getFullPathName() + "/"), false, temp.getChildFile ("library")), 2);
    ASSERT_EQ (catalog.getSources().size(), 1u);
    EXPECT_EQ (catalog.getSources()[0].pack_name, "My Pack");
    EXPECT_EQ (catalog.getSources()[0].file_count, 3);
    EXPECT_EQ (itemsOfPack (catalog, "My Pack"), 2);
    // Eight analog presets and the pack's two items; a doubled import would give twelve.
    EXPECT_EQ (catalog.getItems().size(), 10u);
    // The id is spelled out in full so that a change in how ids are made shows up here. Overrides
    // are stored by id, so new ids would cut saved edits off from their items.
    EXPECT_NE (catalog.findItem ("audio:my_pack:kick_01:cd9cda9a"), nullptr);

    // A folder that does not exist gives 0 and leaves no source behind.
    EXPECT_EQ (catalog.addPackFolder (temp.getChildFile ("missing"), false, temp.getChildFile ("library")), 0);
    EXPECT_EQ (catalog.getSources().size(), 1u);

    // A parent indexed after its subfolder takes the subfolder's items under its own name.
    const auto sub = temp.getChildFile ("Parent/Sub");
    ASSERT_TRUE (testsupport::writeFiles (sub, { "Pad.wav" }));
    catalog.addPackFolder (sub, false, {});
    EXPECT_EQ (itemsOfPack (catalog, "Sub"), 1);
    catalog.addPackFolder (temp.getChildFile ("Parent"), false, {});
    EXPECT_EQ (itemsOfPack (catalog, "Sub"), 0);
    EXPECT_EQ (itemsOfPack (catalog, "Parent"), 1);
    // My Pack, Sub and Parent: the subfolder stays a source of its own although its item now
    // belongs to the parent.
    EXPECT_EQ (catalog.getSources().size(), 3u);

    EXPECT_NE (catalog.findItem ("analog:moog_sub_bass"), nullptr);
}

TEST (InstrumentCatalogPacks, ReindexingTakesOnlyChangedFoldersAndKeepsTheUsersEdits)
{
    testsupport::TempFolder temp;
    const auto one = temp.getChildFile ("One"), two = temp.getChildFile ("Two");
    ASSERT_TRUE (testsupport::writeFiles (one, { "Bass 808.wav" }));
    ASSERT_TRUE (testsupport::writeFiles (two, { "Warm Pad.wav" }));
    hxv::InstrumentCatalog catalog;
    catalog.addPackFolder (one, false, {});
    catalog.addPackFolder (two, false, {});

    // Folder Two was added last and holds one file, so the last item is its Warm Pad.
    const auto id = catalog.getItems().back().id;
    catalog.setUserOverride (id, {}, {}, {}, {}, true, "pad");
    EXPECT_EQ (catalog.reindexChangedSources(), 0);

    const auto touched = two.getChildFile ("Warm Pad.wav");
    // Setting a file's time does not change the time of the folder around it, so the change is
    // only found by looking at the files. Five seconds ahead is clearly different even where file
    // times are coarse.
    ASSERT_TRUE (touched.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    EXPECT_EQ (catalog.reindexChangedSources(), 1);
    // The first call must have recorded the new time, or the same folder would be indexed again on
    // each call.
    EXPECT_EQ (catalog.reindexChangedSources(), 0);

    // Looked up again by id because the items were rebuilt; the edit survives since the id is the
    // same and the override is applied to the new item.
    const auto* item = catalog.findItem (id);
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->favorite);
    EXPECT_EQ (item->pinned_role, "pad");

    // A source whose folder went keeps its items.
    ASSERT_TRUE (one.deleteRecursively());
    EXPECT_EQ (catalog.reindexChangedSources(), 0);
    EXPECT_EQ (itemsOfPack (catalog, "One"), 1);
}

TEST (InstrumentCatalogPacks, LibraryCopiesBelongToOneSourceEachAndTellWhetherTheyHappened)
{
    testsupport::TempFolder temp;
    const auto library = temp.getChildFile ("library");
    const auto first = temp.getChildFile ("a/Drums"), second = temp.getChildFile ("b/Drums");
    ASSERT_TRUE (testsupport::writeFiles (first, { "Kick.wav" }));
    ASSERT_TRUE (testsupport::writeFiles (second, { "Snare.wav" }));

    hxv::InstrumentCatalog catalog;
    // Starts as false, so the first true can only come from the call.
    bool copied = false;
    EXPECT_EQ (catalog.addPackFolder (first, true, library, &copied), 1);
    EXPECT_TRUE (copied);
    EXPECT_TRUE (library.getChildFile ("Drums/Kick.wav").existsAsFile());

    // Another folder of the same name gets its own copy; a re-import refreshes its own.
    EXPECT_EQ (catalog.addPackFolder (second, true, library, &copied), 1);
    EXPECT_TRUE (library.getChildFile ("Drums (2)/Snare.wav").existsAsFile());
    EXPECT_FALSE (library.getChildFile ("Drums/Snare.wav").exists());
    ASSERT_TRUE (testsupport::writeFiles (first, { "Hat.wav" }));
    // The hat joins the kick, which makes two items. The folder is recognised as the origin of
    // "Drums" and refreshes that copy instead of getting a further numbered one.
    EXPECT_EQ (catalog.addPackFolder (first, true, library, &copied), 2);
    EXPECT_TRUE (library.getChildFile ("Drums/Hat.wav").existsAsFile());
    ASSERT_EQ (catalog.getSources().size(), 2u);
    EXPECT_TRUE (catalog.getSources()[0].copied_to_library);
    // The source points at the copy, not at the folder the user chose, so reindexing follows the
    // library.
    EXPECT_EQ (catalog.getSources()[0].root_path, library.getChildFile ("Drums").getFullPathName());

    // The library copy itself is indexed in place as the copy.
    EXPECT_EQ (catalog.addPackFolder (library.getChildFile ("Drums"), true, library, &copied), 2);
    // The answer is true although the files are already in place: it tells that the source lives
    // in the library, not that files were just written.
    EXPECT_TRUE (copied);
    EXPECT_EQ (catalog.getSources().size(), 2u);

    // Names keep parentheses and lose full stops; the items keep the folder's whole name.
    const auto dotted = temp.getChildFile ("Vol.2 (Live)");
    ASSERT_TRUE (testsupport::writeFiles (dotted, { "Pad.wav" }));
    catalog.addPackFolder (dotted, true, library, &copied);
    EXPECT_TRUE (library.getChildFile ("Vol2 (Live)/Pad.wav").existsAsFile());
    // Only the folder on disk is called "Vol2 (Live)"; the pack name keeps its full stop.
    EXPECT_EQ (itemsOfPack (catalog, "Vol.2 (Live)"), 1);

    // A library that cannot be made (a file stands in its place) indexes the folder where it is.
    const auto blocked = temp.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    const auto lone = temp.getChildFile ("Lone");
    ASSERT_TRUE (testsupport::writeFiles (lone, { "Lead.wav" }));
    // A failed copy does not fail the import: the item is still indexed, and the flag and the
    // source's root tell that it stayed in its original place.
    EXPECT_EQ (catalog.addPackFolder (lone, true, blocked, &copied), 1);
    EXPECT_FALSE (copied);
    EXPECT_FALSE (catalog.getSources().back().copied_to_library);
    EXPECT_EQ (catalog.getSources().back().root_path, lone.getFullPathName());

    // Copying the library's parent into the library would nest it: it is indexed in place.
    EXPECT_GT (catalog.addPackFolder (temp.getFolder(), true, library, &copied), 0);
    EXPECT_FALSE (copied);
}
