/*
 * Checks which instrument the catalogue suggests for a track name and a genre. A rig writes a
 * catalogue file and small sample files into a temporary folder and loads them, so each test
 * starts from the presets plus its own items. The first test has presets alone; the second adds
 * user items and then changes them, by deleting a file and by an override, to see the suggestion
 * move. Its later expectations depend on those earlier changes.
 */
#include "library/InstrumentCatalog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A catalogue of the analog presets and the given pack items, whose files exist unless named
    "gone". */
struct SuggestionRig
{
    struct Item
    {
        const char *id, *kind, *family, *role;
        bool favorite = false;
        const char* pinned = "";
        // Pasted unquoted into the JSON array, so a tag must bring its own quotes, as "\"trap\""
        // does.
        const char* tags = "";
    };

    explicit SuggestionRig (std::initializer_list<Item> list)
    {
        juce::String json ("{\"items\": [");
        bool first = true;
        for (const auto& item : list)
        {
            // Colons become underscores, so "audio:sub808" gets the file "audio_sub808.wav". The
            // second test deletes that file by this name.
            const auto file = temp.getChildFile (juce::String (item.id).replaceCharacter (':', '_') + ".wav");
            if (juce::String (item.id).contains ("gone") == false)
                file.replaceWithText ("RIFF");
            json << (first ? "" : ",") << "{\"id\": \"" << item.id << "\", \"display_name\": \"" << item.id
                 << "\", \"source_type\": \"" << item.kind << "\", \"family\": \"" << item.family
                 << "\", \"canonical_role\": \"" << item.role << "\", \"pack_name\": \"Pack\", \"path\": \""
                 << file.getFullPathName() << "\", \"favorite\": " << (item.favorite ? "true" : "false")
                 << ", \"pinned_role\": \"" << item.pinned << "\", \"tags\": [" << item.tags << "]}";
            first = false;
        }
        json << "]}";
        const auto file = temp.getChildFile ("catalog.json");
        file.replaceWithText (json);
        // EXPECT and not ASSERT, because googletest's fatal checks return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE (catalog.load (file));
    }

    // Declared before the catalogue, so the folder is there first and goes last.
    testsupport::TempFolder temp;
    hxv::InstrumentCatalog catalog;
};
} // namespace

TEST (InstrumentSuggestion, PresetsServeWhenNoUserInstrumentFits)
{
    SuggestionRig rig ({});
    // An empty answer means no suggestion. It is right for names that tell nothing, such as "Track
    // 1", and for drum tracks such as "Kick2" and "Hats", for which no preset is offered. The
    // genre can decide as well: "Keys" gets a preset in lofi but none in trap, and "Lead" changes
    // its preset between g_funk and trap. "Monkey Bars" is treated like "Keys", as "monkey"
    // contains "key".
    const struct
    {
        const char *track, *genre, *expected;
    } cases[] = {
        { "", "trap", "" },
        { "   ", "trap", "" },
        { "Track 1", "trap", "" },
        { "808", "trap", "analog:moog_sub_bass" },
        { "Bass", "trap", "analog:moog_sub_bass" },
        { "Upright Bass", "jazz", "studio:upright_acoustic_bass" },
        { "Lead", "g_funk", "analog:gfunk_whine_lead" },
        { "Lead", "trap", "analog:classic_saw_lead" },
        { "Talkbox", "trap", "analog:talkbox_lead" },
        { "Washint Flute", "eskista", "studio:airy_flute_washint" },
        { "Keys", "trap", "" },
        { "Keys", "lofi", "analog:lofi_warm_keys" },
        { "Rhodes", "trap", "studio:rhodes_mk1" },
        { "Wurli", "trap", "studio:wurlitzer_200a" },
        { "Clav", "funk", "studio:clavinet_d6" },
        { "Monkey Bars", "lofi", "analog:lofi_warm_keys" },
        { "Choir Pad", "rnb", "studio:vocal_choir_pad" },
        { "Pads", "rnb", "analog:warm_analog_pad" },
        { "Sax", "jazz", "studio:section_brass_horns" },
        { "Synth Brass", "house", "analog:poly_synth_brass" },
        { "Krar", "ethio_jazz", "studio:ethiopian_krar" },
        { "Guitar", "rnb", "studio:acoustic_guitar" },
        { "Harp", "rnb", "studio:concert_harp" },
        { "Strings", "rnb", "studio:warm_string_ensemble" },
        { "Timpani", "film", "" },
        { "Kick2", "trap", "" },
        { "Hats", "trap", "" },
        { "Riser FX", "edm", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.catalog.suggestInstrumentForTrack (c.track, c.genre), c.expected) << c.track << " / " << c.genre;
}

TEST (InstrumentSuggestion, PinnedAndScoredUserInstrumentsComeFirstWhenTheyCanPlay)
{
    // The items are built to compete. Both kits share family and role and differ in the favourite
    // flag; the pad is pinned to strings, outside its own family; the item named "gone" has a path
    // but no file.
    SuggestionRig rig ({
        { "xpm:kit_a", "audio", "Drums", "drum_kit" },
        { "xpm:kit_b", "audio", "Drums", "drum_kit", true },
        { "sfz:piano_gone", "sfz", "Keys", "piano" },
        { "audio:rhodes_loop", "audio", "Keys", "rhodes" },
        { "audio:empty_role_keys", "audio", "Keys", "" },
        { "audio:pad_strings", "audio", "Pad", "warm_pad", false, "strings" },
        { "audio:sub808", "audio", "Bass", "808_bass", false, "808_bass" },
        { "audio:upright_trap", "audio", "Bass", "acoustic_bass", false, "", "\"trap\"" },
        { "audio:leadsample", "audio", "Lead", "synth_lead" },
    });
    auto& catalog = rig.catalog;

    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Drums", "trap"), "xpm:kit_b");   // the favourite's 15 points
    // The pin beats both the item's own family, Pad, and the string ensemble preset that "Strings"
    // gets in the first test.
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Strings", "rnb"), "audio:pad_strings");
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Bass", "trap"), "audio:sub808");
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Upright Bass", "trap"), "audio:upright_trap");
    // The plain lead sample in the rig does not push the preset aside.
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Lead", "trap"), "analog:classic_saw_lead");
    // Role piano takes only piano items (the one there cannot play); role keys takes any.
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Piano", "trap"), "");
    // With the piano unplayable, the rhodes loop and the item with an empty role remain, and the
    // loop is chosen. For "Rhodes" it also comes before the studio preset.
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Keys", "trap"), "audio:rhodes_loop");
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Rhodes", "trap"), "audio:rhodes_loop");

    // Once the pinned item's file is gone, the track named after its family falls back.
    rig.temp.getChildFile ("audio_sub808.wav").deleteFile();
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Bass", "trap"), "analog:moog_sub_bass");

    // Of equal scores the earlier item wins.
    catalog.setUserOverride ("xpm:kit_b", {}, {}, {}, {}, false, {});
    EXPECT_EQ (catalog.suggestInstrumentForTrack ("Drums", "trap"), "xpm:kit_a");
}
