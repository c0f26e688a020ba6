/*
 * Checks how a catalogue goes to disk and comes back, using real files in a temporary folder for
 * each test. The tests cover the layout of a new file, refusal of unreadable ones, defaults and
 * clean-up of loaded values, a save and load round trip, and saves that fail. Most work by writing
 * JSON by hand, loading it and comparing ids and fields with expected values. Item order is part
 * of what is checked, so ids are compared as whole arrays.
 */
#include "library/InstrumentCatalog.h"

#include "support/TestSupport.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the catalogue's own order, so comparing two results also compares how the items are
// arranged.
juce::StringArray idsOf (const hxv::InstrumentCatalog& catalog)
{
    juce::StringArray ids;
    for (const auto& item : catalog.getItems())
        ids.add (item.id);
    return ids;
}

// Lists the property names in the order the object holds them, which for parsed JSON is the order
// of the text. A value that is not an object gives an empty list, so a comparison fails instead of
// dereferencing null.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// The order matters as much as the ids: the tests compare this array as a whole with what the
// catalogue lists after a refused load.
const juce::StringArray analogIds { "analog:gfunk_whine_lead", "analog:moog_sub_bass",  "analog:warm_analog_pad",
                                    "analog:poly_synth_brass", "analog:talkbox_lead",   "analog:classic_saw_lead",
                                    "analog:funk_clav_synth",  "analog:lofi_warm_keys" };
} // namespace

TEST (InstrumentCatalogFile, ANewCatalogueIsWrittenKeyByKeyWithPlainLineFeeds)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("deep/.orvane/instrument_catalog.json"); // folders made on save
    hxv::InstrumentCatalog catalog;
    ASSERT_TRUE (catalog.save (file));

    juce::MemoryBlock bytes;
    // The line ends are checked on the raw bytes, before any conversion of the text could touch
    // them.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().indexOfChar ('\r'), -1);

    const auto text = file.loadFileAsString();
    const auto root = util::parseJson (text);
    EXPECT_EQ (keysOf (root), juce::StringArray ({ "schema_version", "catalog_format", "updated_at", "sources", "items",
                                                   "user_overrides" }));
    // The type is checked apart from the value, because the cast on the next line would also
    // accept 1.0 or the text "1".
    EXPECT_TRUE (root["schema_version"].isInt());
    EXPECT_EQ ((int) root["schema_version"], 1);
    EXPECT_EQ (root["catalog_format"].toString(), "orvane_catalog_v1");
    // The tolerance is half a millisecond, enough for a time rounded to three decimals on writing.
    EXPECT_NEAR ((double) root["updated_at"], catalog.getUpdatedAt(), 0.0005);
    ASSERT_TRUE (root["sources"].isArray());
    EXPECT_EQ (root["sources"].size(), 0);
    // With no overrides the key must still hold an object, not null or an array; the next line
    // also dereferences it.
    ASSERT_NE (root["user_overrides"].getDynamicObject(), nullptr);
    EXPECT_EQ (root["user_overrides"].getDynamicObject()->getProperties().size(), 0);

    const auto* items = root["items"].getArray();
    ASSERT_NE (items, nullptr);
    ASSERT_EQ (items->size(), 8);
    EXPECT_EQ (keysOf (items->getReference (0)),
               juce::StringArray ({ "id", "display_name", "family", "canonical_role", "pack_name", "source_type", "path",
                                    "tags", "favorite", "pinned_role", "user_edited" }));
    EXPECT_EQ (items->getReference (0)["id"].toString(), "analog:gfunk_whine_lead");
    // Studio presets are not items of the catalogue, so none of their ids may reach the file.
    EXPECT_FALSE (text.contains ("studio:"));
}

TEST (InstrumentCatalogFile, AFileThatDoesNotParseIsRefusedKeptAsBadAndLeavesTheAnalogPresets)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("instrument_catalog.json");
    const auto good = R"({"items": [{"id": "sfz:keep", "display_name": "Keep"}]})";

    // In each case load must return false; "reported" tells whether it must also give a message
    // and leave a ".bad" copy. A missing file and a folder in its place are refused without
    // either, since there is no file content to keep.
    const struct
    {
        const char* what;
        juce::String content; // empty: no file
        bool folder;
        bool reported;
    } cases[] = {
        { "missing", {}, false, false },
        { "a folder", {}, true, false },
        { "an array", R"([{"id": "sfz:x"}])", false, true },
        { "cut off", juce::String (good).dropLastCharacters (12), false, true },
        { "not JSON", "<xml/>", false, true },
        { "empty", " ", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The case before may have left a folder at this path, which a plain file delete would not
        // clear if it held anything. The ".bad" copy goes too, or the existence check below would
        // find the one from an earlier case.
        file.deleteRecursively();
        file.getSiblingFile (file.getFileName() + ".bad").deleteFile();

        hxv::InstrumentCatalog catalog;
        // A good file is loaded first so that there is something to lose: its one item and the
        // eight analog presets make nine.
        file.replaceWithText (good);
        ASSERT_TRUE (catalog.load (file));
        ASSERT_EQ (catalog.getItems().size(), 9u);
        // The favourite leaves a trace both in the overrides and on a preset, so the checks below
        // can tell a real reset from a list that merely has the right ids.
        catalog.setUserOverride ("analog:moog_sub_bass", {}, {}, {}, {}, true, {});

        // The good file must go first, or the "missing" case would load it again and the folder
        // could not be created. The single space of the "empty" case counts as content, so that
        // case does write a file.
        file.deleteFile();
        if (c.folder)
            file.createDirectory();
        else if (c.content.isNotEmpty())
            file.replaceWithText (c.content);

        juce::String problem;
        // Taken just before the load, to show that the fallback catalogue gets a fresh time and
        // does not keep the old one.
        const auto before = (double) juce::Time::currentTimeMillis() / 1000.0;
        EXPECT_FALSE (catalog.load (file, &problem));

        // The previous content is gone either way.
        EXPECT_EQ (idsOf (catalog), analogIds);
        EXPECT_TRUE (catalog.getUserOverrides().empty());
        EXPECT_FALSE (catalog.findItem ("analog:moog_sub_bass")->favorite);
        EXPECT_GE (catalog.getUpdatedAt(), before);

        const auto bad = file.getSiblingFile ("instrument_catalog.json.bad");
        EXPECT_EQ (problem.isNotEmpty(), c.reported);
        EXPECT_EQ (bad.existsAsFile(), c.reported);
        if (c.reported)
        {
            // The copy must hold the refused text unchanged, so the user can still recover
            // something from it.
            EXPECT_EQ (bad.loadFileAsString(), c.content);
            EXPECT_TRUE (problem.startsWith ("Instrument catalog could not be read"));
            EXPECT_TRUE (problem.contains ("instrument_catalog.json.bad"));
        }
    }
}

TEST (InstrumentCatalogFile, ValuesReadWithTheirDefaultsAndTheAnalogPresetsComeBack)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("instrument_catalog.json");
    // No talkbox preset; the moog preset is edited and placed after a pack item.
    file.replaceWithText (R"({
        "schema_version": 7, "catalog_format": "someone_elses", "updated_at": 1700000000.25, "extra": true,
        "sources": [{"root_path": "/packs/A", "pack_name": "A", "copied_to_library": true,
                     "dir_mtime_ns": 1700000000123456789, "file_count": 12},
                    {"root_path": "", "pack_name": "dropped"}, "not an object"],
        "items": [
            {"id": "analog:gfunk_whine_lead"}, {"id": "analog:warm_analog_pad"}, {"id": "analog:poly_synth_brass"},
            {"id": "analog:classic_saw_lead"}, {"id": "analog:funk_clav_synth"}, {"id": "analog:lofi_warm_keys"},
            {"id": "sfz:a/one", "family": "keys", "tags": [" rnb", "rnb", "", "RNB"], "favorite": true},
            {"id": "analog:moog_sub_bass", "display_name": "My Moog", "family": "Bass"},
            {"id": "", "display_name": "no id"}, {"display_name": "no id either"}, 7,
            {"id": "sfz:a/two", "pinned_role": "keys"}
        ],
        "user_overrides": {"sfz:a/two": {"display_name": "Two!", "family": "pads", "favorite": true,
                                         "tags": ["b", "a", "b"]},
                           "sfz:gone": {"family": "Lead"}, "bad": 3}
    })");

    hxv::InstrumentCatalog catalog;
    // Neither the other schema version, the foreign format name nor the unknown "extra" key makes
    // the file unreadable.
    ASSERT_TRUE (catalog.load (file));

    // Of the twelve entries three are dropped: the empty id, the missing id and the bare 7. The
    // absent talkbox preset is put in front of the nine that remain, which keep the file's order,
    // so the moog preset stays behind the pack item.
    EXPECT_EQ (idsOf (catalog),
               juce::StringArray ({ "analog:talkbox_lead", "analog:gfunk_whine_lead", "analog:warm_analog_pad",
                                    "analog:poly_synth_brass", "analog:classic_saw_lead", "analog:funk_clav_synth",
                                    "analog:lofi_warm_keys", "sfz:a/one", "analog:moog_sub_bass", "sfz:a/two" }));
    // Loading takes the time from the file and does not replace it with the current one.
    EXPECT_DOUBLE_EQ (catalog.getUpdatedAt(), 1700000000.25);

    const auto* whine = catalog.findItem ("analog:gfunk_whine_lead");
    EXPECT_EQ (whine->display_name, "analog:gfunk_whine_lead"); // the file's values, even when thin
    EXPECT_EQ (whine->family, "Unknown");
    EXPECT_EQ (catalog.findItem ("analog:moog_sub_bass")->display_name, "My Moog");

    const auto* one = catalog.findItem ("sfz:a/one");
    EXPECT_EQ (one->family, "Keys");
    // Tags are trimmed, then blanks and repeats are dropped: " rnb" and "rnb" become one. Case
    // still counts here, so "RNB" stays as a second tag.
    EXPECT_EQ (one->tags.joinIntoString (","), "rnb,RNB");
    EXPECT_TRUE (one->favorite);
    // Being a favourite in the file does not mark an item as edited; the item below, which has an
    // override, is marked.
    EXPECT_FALSE (one->user_edited);

    const auto* two = catalog.findItem ("sfz:a/two");
    EXPECT_EQ (two->display_name, "Two!");
    // The override's family is brought to the catalogue's own spelling on the item, "pads" to
    // "Pad". Its tags lose the repeated "b" but keep the order of first appearance and are not
    // sorted.
    EXPECT_EQ (two->family, "Pad");
    EXPECT_EQ (two->tags.joinIntoString (","), "b,a");
    EXPECT_TRUE (two->favorite && two->user_edited);
    EXPECT_TRUE (two->pinned_role.isEmpty()); // the override's pin, empty, always applies

    // The source with an empty root path and the entry that is not an object are both dropped.
    ASSERT_EQ (catalog.getSources().size(), 1u);
    const auto& source = catalog.getSources()[0];
    EXPECT_EQ (source.root_path, "/packs/A");
    EXPECT_TRUE (source.copied_to_library);
    // This number is far above 2 to the power 53, and doubles of this size lie 256 apart. It comes
    // back exactly only if it is read as a 64-bit integer all the way.
    EXPECT_EQ (source.dir_mtime_ns, (juce::int64) 1700000000123456789LL);
    EXPECT_EQ (source.file_count, 12);

    // Overrides are stored as read, including the one whose item is gone.
    EXPECT_EQ (catalog.getUserOverrides().size(), 2u);
    // The stored text stays "pads" although the item shows "Pad": the spelling is adapted when the
    // override is applied, not when it is read. The entry "bad", whose value is a number, is not
    // among the two overrides.
    EXPECT_EQ (catalog.getUserOverrides().at ("sfz:a/two").family, "pads");
    EXPECT_EQ (catalog.getUserOverrides().count ("sfz:gone"), 1u);
}

TEST (InstrumentCatalogFile, ASavedCatalogueReadsBackTheSameWithOverridesInIdOrder)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("instrument_catalog.json");
    file.replaceWithText (R"({"sources": [{"root_path": "/packs/A", "pack_name": "A", "dir_mtime_ns": 1700000000123456789,
                                           "file_count": 3}],
                             "items": [{"id": "sfz:a/one", "display_name": "One", "family": "Keys", "path": "/packs/A/one.sfz",
                                        "source_type": "sfz", "tags": ["x", "y"]}]})");

    hxv::InstrumentCatalog catalog;
    ASSERT_TRUE (catalog.load (file));
    // The ids are given out of order on purpose, and "Zed" has no item, so the saved file must
    // both sort them and keep an override that applies to nothing.
    for (auto* id : { "sfz:a/one", "analog:talkbox_lead", "Zed", "analog:moog_sub_bass" })
        catalog.setUserOverride (id, {}, {}, {}, {}, true, {});
    ASSERT_TRUE (catalog.save (file));

    const auto text = file.loadFileAsString();
    // The order goes by character code, so the capital "Z" comes before the lower-case "a".
    EXPECT_EQ (keysOf (util::parseJson (text)["user_overrides"]),
               juce::StringArray ({ "Zed", "analog:moog_sub_bass", "analog:talkbox_lead", "sfz:a/one" }));

    hxv::InstrumentCatalog again;
    ASSERT_TRUE (again.load (file));
    EXPECT_EQ (idsOf (again), idsOf (catalog));
    // The time must be written with enough digits to survive the trip; a file rounded to whole
    // seconds would fail here.
    EXPECT_DOUBLE_EQ (again.getUpdatedAt(), catalog.getUpdatedAt());
    ASSERT_EQ (again.getSources().size(), 1u);
    EXPECT_EQ (again.getSources()[0].dir_mtime_ns, (juce::int64) 1700000000123456789LL);
    EXPECT_EQ (again.getUserOverrides().size(), 4u);

    // Items are paired by index, which relies on the id comparison above. A field added to the
    // item is compared only if it is also added to this list.
    for (size_t i = 0; i < catalog.getItems().size(); ++i)
    {
        const auto& a = catalog.getItems()[i];
        const auto& b = again.getItems()[i];
        SCOPED_TRACE (a.id);
        EXPECT_TRUE (a.display_name == b.display_name && a.family == b.family && a.canonical_role == b.canonical_role
                     && a.pack_name == b.pack_name && a.source_type == b.source_type && a.path == b.path
                     && a.tags == b.tags && a.favorite == b.favorite && a.pinned_role == b.pinned_role
                     && a.user_edited == b.user_edited);
    }
}

TEST (InstrumentCatalogFile, AFailedSaveLeavesTheOldFileAndTheCatalogue)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("instrument_catalog.json");
    // The text is not a catalogue, so any write that gets through, even a partial one, changes it
    // visibly.
    file.replaceWithText ("old");

    hxv::InstrumentCatalog catalog;
    catalog.setUserOverride ("analog:moog_sub_bass", {}, {}, {}, {}, true, {});

    {
        // The temporary file cannot be made: its folder's parent is a regular file.
        const util::ScopedReplacementFolder blocked (file.getChildFile ("cannot"));
        // The save must fail while the guard above is alive; the block ends its effect before the
        // checks that follow.
        EXPECT_FALSE (catalog.save (file));
    }
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_TRUE (catalog.findItem ("analog:moog_sub_bass")->favorite);

    // A folder that cannot be made.
    EXPECT_FALSE (catalog.save (file.getChildFile ("sub/instrument_catalog.json")));
    // The second path treats the regular file as a folder, so its parent cannot be created, and
    // the attempt must not remove or replace that file.
    EXPECT_EQ (file.loadFileAsString(), "old");
}
