/*
 * Checks how JSON from the backend becomes sample entries and instrument matches, and how a
 * processor descriptor becomes JSON. The readers must tolerate missing fields, numbers sent as
 * text, wrong types and input that is not an object, falling back to a default instead of failing.
 * The cases fix those fallbacks exactly, so a change in one reader shows up as a changed value
 * here.
 */
#include "backend/InstrumentMatch.h"
#include "backend/ProcessorDescriptor.h"
#include "backend/SampleLibraryEntry.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

TEST (SampleLibraryEntryTest, StripsLeadingTagWords)
{
    struct Case
    {
        const char* name;
        const char* stripped;
    };

    // A tag word goes only when a separator follows it, so "Inst" and "Instrumental Pad" stay
    // whole while "rnb " becomes empty. Each tag takes one separator with it: "Inst - Strings"
    // keeps its dash, and "INST_RNB_inst Bell" loses three tags in a row, whatever their case.
    const Case cases[] = {
        { "RnB_Inst-Keys", "Keys" },
        { "Instrumental Pad", "Instrumental Pad" },
        { "Inst", "Inst" },
        { "rnb ", "" },
        { "Inst - Strings", "- Strings" },
        { "INST_RNB_inst Bell", "Bell" },
        { "Piano", "Piano" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (stripLeadingTagWords (c.name), juce::String (c.stripped)) << c.name;
}

TEST (SampleLibraryEntryTest, ReadsAnEntry)
{
    SampleLibraryEntry entry;
    // Several values have an unexpected type on purpose: the numeric id becomes text, bpm is
    // parsed from text, 1500 ms becomes 1.5 s, genre_hints is text instead of an array and gives
    // an empty list, and a size of 1e12 gives 0.
    entry.readFromVar (util::parseJson (
        "{\"id\": 17, \"name\": \"Inst - Strings\", \"filename\": \"s.wav\", \"path\": \"lib/s.wav\", "
        "\"absolute_path\": \"/lib/s.wav\", \"category\": \"strings\", \"subcategory\": \"legato\", \"key\": \"C\", "
        "\"bpm\": \"92\", \"duration_ms\": 1500, \"tags\": [\"warm\", 2], \"genre_hints\": \"lofi\", "
        "\"file_size_bytes\": 1e12, \"favorite\": true, \"play_count\": \"4\"}"));

    EXPECT_EQ (entry.id, "17");
    EXPECT_EQ (entry.displayName, "- Strings");
    EXPECT_EQ (entry.fileName, "s.wav");
    EXPECT_EQ (entry.absolutePath, "/lib/s.wav");
    EXPECT_EQ (entry.subcategory, "legato");
    EXPECT_FLOAT_EQ (entry.bpm, 92.0f);
    EXPECT_FLOAT_EQ (entry.duration, 1.5f);
    EXPECT_EQ (entry.tags, juce::StringArray ({ "warm", "2" }));
    EXPECT_TRUE (entry.genreHints.isEmpty());
    EXPECT_EQ (entry.fileSizeBytes, 0);
    EXPECT_TRUE (entry.favorite);
    EXPECT_EQ (entry.playCount, 4);

    // The entry is reused, so id and tags must be reset when absent. A display_name that is
    // present but empty wins over one derived from name.
    entry.readFromVar (util::parseJson ("{\"name\": \"RnB Keys\", \"display_name\": \"\"}"));
    EXPECT_EQ (entry.displayName, "");
    EXPECT_EQ (entry.id, "");
    EXPECT_TRUE (entry.tags.isEmpty());

    entry.readFromVar (juce::var ("text"));
    EXPECT_EQ (entry.name, "");
    EXPECT_FLOAT_EQ (entry.duration, 0.0f);
}

TEST (InstrumentMatchTest, ReadsMatchTypeAndConfidence)
{
    struct Case
    {
        const char* json;
        juce::String matchType;
        float confidence;
    };

    // Only a missing match_type gives "default"; an empty one stays empty. 1e999 is beyond the
    // range of a double, and the confidence falls back to 0.
    const Case cases[] = {
        { "{\"path\": \"/p\"}", "default", 0.0f },
        { "{\"match_type\": \"exact\", \"confidence\": 0.875}", "exact", 0.875f },
        { "{\"match_type\": \"\", \"confidence\": \"0.5\"}", "", 0.5f },
        { "{\"confidence\": 1e999}", "default", 0.0f },
        { "[]", "default", 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto match = parseInstrumentMatch (util::parseJson (c.json));
        EXPECT_EQ (match.matchType, c.matchType);
        EXPECT_FLOAT_EQ (match.confidence, c.confidence);
    }

    auto match = parseInstrumentMatch (util::parseJson ("{\"path\": \"/x.sfz\", \"name\": \"Keys\", \"source\": \"expansion\", "
                                                        "\"note\": \"n\", \"requested\": \"piano\", \"genre\": \"jazz\"}"));
    EXPECT_EQ (match.path, "/x.sfz");
    EXPECT_EQ (match.name, "Keys");
    EXPECT_EQ (match.source, "expansion");
    EXPECT_EQ (match.note, "n");
    EXPECT_EQ (match.requested, "piano");
    EXPECT_EQ (match.genre, "jazz");
}

TEST (ProcessorDescriptorTest, WritesParametersByName)
{
    ProcessorDescriptor unit;
    EXPECT_EQ (util::toJson (unit.toVar()),
               "{\"id\": \"\", \"type\": \"\", \"display_name\": \"\", \"enabled\": true, \"parameters\": {}}");

    unit.id = "fx1";
    unit.type = "compressor";
    unit.displayName = "Comp";
    unit.enabled = false;
    // Inserted as gain, attack, mix but written in alphabetical order.
    unit.parameters = { { "gain", 1.5f }, { "attack", 10.0f }, { "mix", 0.05f } };
    auto json = util::toJson (unit.toVar());
    EXPECT_EQ (json,
               "{\"id\": \"fx1\", \"type\": \"compressor\", \"display_name\": \"Comp\", \"enabled\": false, "
               "\"parameters\": {\"attack\": 10.0, \"gain\": 1.5, \"mix\": 0.05}}");
    // The short text 0.05 must still read back as the very same float.
    EXPECT_EQ ((float) (double) util::parseJson (json)["parameters"]["mix"], 0.05f);
}
