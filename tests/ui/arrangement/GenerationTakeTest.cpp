/*
 * Checks the text rules behind generated takes and their tracks: finding a take number in free
 * text, reading a take from a parsed object, and building the labels, tooltips, badges, match keys
 * and accent colours shown for it. The functions are called directly on plain values, mostly from
 * tables of input and expected result. Several rules build on others: a label falls back on the
 * number found in the id, and track names lose their take suffix before they become titles or
 * keys.
 */
#include "ui/arrangement/GenerationTake.h"

#include <gtest/gtest.h>

TEST (GenerationTake, TakeNumbersAreReadFromIdsLabelsAndBareNumbers)
{
    // Zero means that no take number was found. A number at the end wins over one after "take", so
    // "take 3 mix 2" gives 2, while "take: 5 alt" has only the 5. A zero is passed over: "take0
    // take 6 x" gives 6. "takeover" has no number, and in "alt take" nothing follows the word.
    const std::pair<const char*, int> cases[] = {
        { "", 0 },           { "   ", 0 },          { "7", 7 },          { "007", 7 },
        { "0", 0 },          { "-3", 0 },           { "take_01", 1 },    { "Take 12", 12 },
        { "bass_take_2", 2 }, { "take: 5 alt", 5 }, { "alt take", 0 },   { "take 3 mix 2", 2 },
        { "take_0", 0 },     { "bass_-2", 0 },      { "x-2", 2 },        { "Bass Take 2 (Liked)", 2 },
        { "TAKE#4 keys", 4 }, { "takeover", 0 },    { "take0 take 6 x", 6 }, { "lofi_bass_take3", 3 },
    };

    for (const auto& [reference, expected] : cases)
    {
        SCOPED_TRACE (reference);
        EXPECT_EQ (parseTakeNumber (reference), expected);
    }
}

TEST (GenerationTake, OnlyObjectsGiveTakeFields)
{
    // The var made from this pointer below shares ownership by reference count, so the object is
    // not deleted by hand.
    auto* object = new juce::DynamicObject();
    object->setProperty ("take_id", "bass_take_2");
    object->setProperty ("track", "Bass");
    object->setProperty ("seed", 42);
    object->setProperty ("variation_type", "rhythm");
    object->setProperty ("midi_path", "/out/bass_take_2.mid");
    object->setProperty ("is_active", true);
    const auto take = GenerationTake::fromVar (juce::var (object));
    EXPECT_EQ (take.takeId, "bass_take_2");
    EXPECT_EQ (take.track, "Bass");
    EXPECT_EQ (take.seed, 42);
    EXPECT_EQ (take.variationType, "rhythm");
    EXPECT_EQ (take.midiPath, "/out/bass_take_2.mid");

    // A number, a string, an array and a void value must each give an empty take, even though the
    // string looks like a take id.
    const juce::var notObjects[] = { juce::var (3), juce::var ("take_1"), juce::var (juce::Array<juce::var> { 1 }), juce::var() };

    for (const auto& value : notObjects)
    {
        const auto empty = GenerationTake::fromVar (value);
        EXPECT_TRUE (empty.takeId.isEmpty() && empty.track.isEmpty() && empty.midiPath.isEmpty());
        EXPECT_EQ (empty.seed, 0);
    }

    auto* seedless = new juce::DynamicObject();
    seedless->setProperty ("take_id", "t");
    EXPECT_EQ (GenerationTake::fromVar (juce::var (seedless)).seed, 0);

    // Ratings outside the range go to the nearest end: 5 becomes liked and -9 becomes disliked.
    EXPECT_EQ (clampTakeRating (5), TakeRating::liked);
    EXPECT_EQ (clampTakeRating (-9), TakeRating::disliked);
    EXPECT_EQ (clampTakeRating (0), TakeRating::none);
}

TEST (GenerationTake, LabelsAndTooltipsNameTheTake)
{
    GenerationTake take;
    take.takeId = "bass_take_4";
    // A take number above zero is used as given, so the 2 beats the 4 in the id. With 0 the label
    // comes from the id: first its number, then its trimmed text, and "Take 1" if it is empty.
    EXPECT_EQ (makeTakeLabel (take, 2), "Take 2");
    EXPECT_EQ (makeTakeLabel (take, 0), "Take 4");
    take.takeId = "  alt  ";
    EXPECT_EQ (makeTakeLabel (take, 0), "alt");
    take.takeId = {};
    EXPECT_EQ (makeTakeLabel (take, 0), "Take 1");

    take.takeId = "bass_take_2";
    take.seed = 77;
    // Mixed separators: the file name starts after the last one of either kind.
    take.midiPath = "C:\\songs/out\\bass_take_2.mid";
    EXPECT_EQ (makeTakeTooltip ("Take 2", take, "Rhythm"),
               "Take 2 (bass_take_2) | Variation: Rhythm | Seed: 77 | File: bass_take_2.mid");

    // An id equal to the label is not repeated; a path ending in a separator keeps the whole path.
    GenerationTake plain;
    plain.takeId = "Take 1";
    plain.midiPath = "/out/";
    EXPECT_EQ (makeTakeTooltip ("Take 1", plain, {}), "Take 1 | File: /out/");
}

TEST (GenerationTake, VariationTypesHaveNamesAndBadges)
{
    // Types are trimmed and matched without regard to case. "velocity" and "dynamics" share a
    // name, and "combined" has a badge of its own. Unknown types become title-cased words with
    // their first three letters as badge, or fewer if the name is shorter, as with "ab".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "", "Original", "Orig" },           { "base", "Original", "Orig" },
        { " Rhythm ", "Rhythm", "Rhy" },      { "COMBINED", "Combined", "Mix" },
        { "velocity", "Dynamics", "Dyn" },    { "dynamics", "Dynamics", "Dyn" },
        { "harmony", "Harmony", "Har" },      { "Swing", "Swing", "Swi" },
        { "call_and_response", "Call And Response", "Cal" }, { "ab", "Ab", "Ab" },
    };

    for (const auto& [type, name, badge] : cases)
    {
        SCOPED_TRACE (type);
        EXPECT_EQ (variationDisplayName (type), name);
        EXPECT_EQ (variationBadgeText (type), badge);
    }
}

TEST (GenerationTake, TrackNamesBecomeTitlesLabelsAndMatchKeys)
{
    EXPECT_EQ (prettifyName ("lead_synth"), "Lead Synth");
    EXPECT_EQ (prettifyName ("BASS"), "Bass");
    EXPECT_EQ (prettifyName ("hi-hat  groove"), "Hi Hat Groove");
    EXPECT_EQ (prettifyName ("   "), "");
    EXPECT_EQ (prettifyName ("__"), "");

    // The suffix goes only when a number follows "take" and a name is left in front; otherwise the
    // text stays whole.
    EXPECT_EQ (stripTakeSuffix ("Bass_take_3"), "Bass");
    EXPECT_EQ (stripTakeSuffix ("bass_take_x"), "bass_take_x");
    EXPECT_EQ (stripTakeSuffix ("_take_2"), "_take_2");

    struct Case
    {
        const char* name;
        const char* title;
        const char* subtitle;
        const char* label;
        const char* key;
    };
    // The part before the colon becomes the title and the part after it the subtitle, unless both
    // are equal, as in "Keys: keys". An empty first part lets the second move up, though the key
    // keeps ": pads". Bracketed text is dropped, but "[Take 2]" has nothing else, so it stays as
    // title while its key is empty.
    const Case cases[] = {
        { "bass: deep_sub", "Bass", "Deep Sub", "Bass - Deep Sub", "bass" },
        { "drums", "Drums", "", "Drums", "drums" },
        { ":", "Track", "", "Track", ":" },
        { "Keys: keys", "Keys", "", "Keys", "keys" },
        { ": pads", "Pads", "", "Pads", ": pads" },
        { "Bass: Deep Sub [alt]", "Bass", "Deep Sub", "Bass - Deep Sub", "bass" },
        { "bass_take_4", "Bass", "", "Bass", "bass" },
        { "", "Track", "", "Track", "" },
        { "[Take 2]", "[take 2]", "", "[take 2]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto split = splitTrackDisplayName (c.name);
        EXPECT_EQ (split.title, c.title);
        EXPECT_EQ (split.subtitle, c.subtitle);
        EXPECT_EQ (makeTrackDisplayLabel (c.name), c.label);
        EXPECT_EQ (normaliseTrackBaseName (c.name), c.key);
    }
}

TEST (GenerationTake, LaneAccentFollowsTheFirstMatchingFamily)
{
    // Order decides when several families fit: "Bass Synth" takes the bass colour. "Cowbell" and
    // the empty name fit none and share the neutral one.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "Bass Synth", 0xff2ecc71 }, { "Hi-Hat Loop", 0xff3b9eff }, { "Strings", 0xffec6ba9 },
        { "", 0xff7b8fa6 },           { "Rhodes Chords", 0xfff08c2e }, { "ARP lead", 0xff9b6bff },
        { "Cowbell", 0xff7b8fa6 },
    };

    for (const auto& [name, colour] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (laneAccentColourForTrack (name).getARGB(), colour);
    }
}
