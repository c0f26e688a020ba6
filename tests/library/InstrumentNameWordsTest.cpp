/*
 * Pins the small text helpers that turn file and folder names into words, tags, display names and
 * families. Splitting comes first and the keyword checks work on the words it gives; tags, display
 * names and families are each tested on their own. The tables hold mostly edge cases, so a changed
 * row means changed results for users' sample names.
 */
#include "library/InstrumentNameWords.h"

#include <gtest/gtest.h>

TEST (InstrumentNameWords, NamesSplitIntoLowerCaseWordsAtSymbolsAndCamelCase)
{
    // A new word starts where a capital follows a lower-case letter. "MTPowerDrumKit" therefore
    // keeps "mtpower" together, and "808Bass" stays whole because a digit comes before the
    // capital.
    const struct
    {
        const char* text;
        const char* words;
    } cases[] = {
        { "MTPowerDrumKit", "mtpower,drum,kit" },
        { "Kick_01", "kick,01" },
        { "808Bass", "808bass" },
        { "TB-303", "tb,303" },
        { "SubLab XL", "sub,lab,xl" },
        { "kick2Snare", "kick2snare" },       // a digit ends the lower-case run
        { "  --  ", "" },
        { "Caf\xc3\xa9Keys", "caf\xc3\xa9,keys" }, // letters beyond ASCII count as letters
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The explicit UTF-8 pointer is needed for the accented row: a juce::String made from a
        // plain char pointer expects ASCII.
        EXPECT_EQ (hxv::splitNameWords (juce::CharPointer_UTF8 (c.text)).joinIntoString (","),
                   juce::String (juce::CharPointer_UTF8 (c.words)));
    }
}

TEST (InstrumentNameWords, AKeywordMatchesItselfOrItselfFollowedByDigits)
{
    // What is left after the keyword must be empty or all digits: "kick808" leaves "808" and
    // matches, "kicks" leaves "s" and does not.
    const struct
    {
        const char* word;
        const char* keyword;
        bool matches;
    } cases[] = {
        { "kick", "kick", true }, { "kick2", "kick", true },  { "kick808", "kick", true },
        { "kicks", "kick", false }, { "kic", "kick", false }, { "808", "808", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.word) + " / " + c.keyword);
        EXPECT_EQ (hxv::wordMatchesKeyword (c.word, c.keyword), c.matches);
    }

    const juce::StringArray words { "dusty", "rhodes2" };
    // Matching takes whole words, apart from trailing digits, while containing takes any part of a
    // word. "dust" is therefore found in "dusty" by the second only. An empty word list gives
    // false for both.
    EXPECT_TRUE (hxv::anyWordMatches (words, { "piano", "rhodes" }));
    EXPECT_FALSE (hxv::anyWordMatches (words, { "dust" }));
    EXPECT_TRUE (hxv::anyWordContains (words, { "dust" }));
    EXPECT_FALSE (hxv::anyWordMatches ({}, { "kick" }));
    EXPECT_FALSE (hxv::anyWordContains ({}, { "kick" }));
}

TEST (InstrumentNameWords, TagsAreTrimmedLowerCaseAndKeptOnce)
{
    juce::StringArray tags;
    for (auto* text : { " Warm ", "warm", "", "   ", "RnB", "rnb" })
        hxv::addTag (tags, text);

    EXPECT_EQ (tags.joinIntoString (","), "warm,rnb");
}

TEST (InstrumentNameWords, DisplayNamesLoseTheirPrefixesAndGetCapitals)
{
    // Leading numbers and prefixes go one after another: "inst_rnb_keys_01" loses "inst", then
    // "rnb", and the rest becomes "Keys 01". In "smooth rnb chords" the same "rnb" stays, as it is
    // not in front. "808" is kept where "01" and "12" are dropped.
    const struct
    {
        const char* name;
        const char* display;
    } cases[] = {
        { "inst_rnb_keys_01", "Keys 01" },
        { "01 - dusty ep", "Dusty EP" },
        { "808_bass-LONG", "808 Bass Long" },
        { "MPC-Kick hard", "Kick Hard" },
        { "12_fx riser", "FX Riser" },
        { "808 Bass", "808 Bass" },
        { "01 Bass", "Bass" },
        { "smooth rnb chords", "Smooth RNB Chords" },
        { "1234_take", "1234 Take" },          // four digits are a name, not a number prefix
        { "Exp", "Exp" },                        // a prefix alone is not stripped
        { "  ---  ", "---" },                    // nothing left: the trimmed name
        { "a_b3_dx", "A B3 DX" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::cleanDisplayName (c.name), c.display);
    }
}

TEST (InstrumentNameWords, FamilyTextsNormaliseToTheTenFamilies)
{
    // Known words are matched with case and outer spaces ignored, so " Percussion " gives Drums.
    // Text that matches no family comes back untrimmed, which is why " bells" keeps its space and
    // its small b.
    const struct
    {
        const char* text;
        const char* family;
    } cases[] = {
        { "drumkits", "Drums" }, { " Percussion ", "Drums" }, { "SUB", "Bass" },   { "organ", "Keys" },
        { "synths", "Lead" },    { "pads", "Pad" },           { "string", "Strings" }, { "Horn", "Brass" },
        { "guitars", "Guitar" }, { "vocal", "FX" },           { "", "Unknown" },   { "unknown", "Unknown" },
        { "bells", "Bells" },    { " bells", " bells" },      // only the first character is upper-cased
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (hxv::normaliseFamilyName (c.text), c.family);
    }

    EXPECT_EQ (hxv::getFamilyNames().joinIntoString (","), "Drums,Bass,Keys,Lead,Pad,Strings,Brass,Guitar,FX,Unknown");
}
