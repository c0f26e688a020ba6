/*
 * Feeds JSON text to the two expansion parsers and checks the records they return, one per array
 * entry and in the same order. The parsers expect different shapes: the first takes an object with
 * an "expansions" array, the second a bare array. Text of another shape gives an empty list, not
 * an error.
 */
#include "library/ExpansionRecords.h"

#include <gtest/gtest.h>

TEST (ExpansionRecords, ManifestsReadEachValueWithItsDefault)
{
    const auto list = hxv::parseExpansionList (R"({"expansions": [
        {"id": "a", "name": "A", "priority": "7", "target_genres": ["trap", 5], "instruments_count": 12.9},
        {"id": 3, "enabled": null, "priority": 2.9, "target_genres": "trap"},
        {"enabled": "yes", "priority": true},
        {"enabled": "0", "name": null},
        42 ]})");
    // A malformed entry still takes its place: the bare 42 becomes a fifth record made of
    // defaults, so result indexes match those of the JSON.
    ASSERT_EQ (list.size(), 5);
    EXPECT_EQ (list[0].priority, 7);
    EXPECT_TRUE (list[0].enabled);
    EXPECT_EQ (list[0].targetGenres, juce::StringArray ({ "trap", "5" }));
    // Fractions are cut, not rounded: 12.9 reads as 12, and the priority 2.9 as 2.
    EXPECT_EQ (list[0].instrumentCount, 12);
    EXPECT_EQ (list[1].id, "3");
    // A null value is not a missing key: null turns the flag off, while the first entry, which has
    // no such key, stays enabled.
    EXPECT_FALSE (list[1].enabled);
    EXPECT_EQ (list[1].priority, 2);
    EXPECT_TRUE (list[1].targetGenres.isEmpty());
    EXPECT_TRUE (list[2].enabled);
    EXPECT_EQ (list[2].priority, 1);
    EXPECT_FALSE (list[3].enabled);
    EXPECT_EQ (list[3].name, "");
    EXPECT_EQ (list[4].priority, 100);
    EXPECT_TRUE (list[4].enabled);

    for (const auto* text : { "", "not json", "[]", "{}", "{\"expansions\": {}}" })
        EXPECT_TRUE (hxv::parseExpansionList (text).isEmpty()) << text;
}

TEST (ExpansionRecords, InstrumentsShowTheirNameWithoutLeadingTagWords)
{
    const auto list = hxv::parseExpansionInstruments (R"([
        {"name": "rnb-inst_Pad"},
        {"name": "inst_Dusty Keys", "favorite": 1, "tags": ["a", "", "a"]},
        {"name": "x", "display_name": ""},
        {"name": "Instinct"},
        7 ])");
    ASSERT_EQ (list.size(), 5);
    // Both leading words go, whichever separator follows them: "rnb-inst_Pad" loses "rnb-" and
    // then "inst_". "Instinct" stays whole because no separator ends its "Inst".
    EXPECT_EQ (list[0].displayName, "Pad");
    EXPECT_EQ (list[1].displayName, "Dusty Keys");
    EXPECT_TRUE (list[1].favorite);
    EXPECT_EQ (list[1].tags, juce::StringArray ({ "a", "", "a" }));
    // A display name that is present but empty wins over the name "x".
    EXPECT_EQ (list[2].displayName, "");
    EXPECT_EQ (list[3].displayName, "Instinct");
    EXPECT_EQ (list[4].displayName, "");
    EXPECT_TRUE (hxv::parseExpansionInstruments (R"({"instruments": [{"name": "x"}]})").isEmpty());

    // Bytes no UTF-8 reader may accept never become a name whose length and copy disagree.
    for (const char* bytes : { "[{\"name\": \"rnb \xf0\x8f\xbf\xbf\"}]", "[{\"name\": \"inst_\xc0\xaf\"}]",
                               "[{\"name\": \"rnb-\xed\xa0\x80\"}]" })
        EXPECT_TRUE (hxv::parseExpansionInstruments (juce::String::fromUTF8 (bytes)).isEmpty()) << bytes;
}
