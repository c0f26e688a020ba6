/*
 * Checks how names are cut into words, and how name, instrument id and channel decide whether a
 * track is rhythm section or fills a given melodic role.
 */
#include "engine/tracks/TrackRoles.h"

#include <gtest/gtest.h>

TEST (TrackRoles, SplitsNamesIntoWordTokens)
{
    struct Case { const char* text; const char* tokens; };
    // A word starts after a separator, at a capital that follows a small letter or digit, and at
    // the last capital of a run, so XMLParser gives "xml parser". A digit after a letter starts no
    // word: Bass2 stays whole.
    const Case cases[] = { { "warmPad_01", "warm pad 01" }, { "GTR-2", "gtr 2" },     { "synthLead", "synth lead" },
                           { "XMLParser", "xml parser" },   { "808Bass", "808 bass" }, { "Bass2", "bass2" },
                           { "SubBass808", "sub bass808" }, { "", "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::StringArray tokens;
        hxv::splitNameTokens (c.text, tokens);
        EXPECT_EQ (tokens.joinIntoString (" "), juce::String (c.tokens));
    }

    juce::StringArray accented;
    // These two bytes are one accented UTF-8 letter. It is dropped instead of joining the word, so
    // only "r" remains.
    hxv::splitNameTokens (juce::CharPointer_UTF8 ("R\xc3\xa9"), accented);
    EXPECT_EQ (accented.joinIntoString (" "), "r");
}

TEST (TrackRoles, RhythmSection)
{
    struct Case { const char* name; const char* id; int channel; bool expected; };
    // Channel 9 counts as rhythm even with program 48, yet Timpani is kept out there. The program
    // 99999999999 does not fit a 32-bit int and must not turn into a valid bass program such as
    // 33, which makes the same name true.
    const Case cases[] = {
        { "Drums", "", 9, true },          { "Strings", "gm_program:48", 9, true },
        { "Timpani", "", 9, false },       { "Perc", "gm_program:47", 3, false },
        { "Bass", "default_sine", 1, true }, { "Double Bass", "", 2, false },
        { "Moog Lead", "", 3, false },     { "Moog", "", 3, true },
        { "SubBass808", "", 4, true },     { "Piano", "gm_program:0", 0, false },
        { "Fingered", "gm_program:33", 5, true }, { "Cello", "", 5, false },
        { "Pads", "mpc_pads", 2, true },   { "Fingered", "gm_program:99999999999", 5, false },
        { "Line", "studio:808_sub_glide", 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.id + " / " + juce::String (c.channel));
        EXPECT_EQ (hxv::isRhythmSectionTrack (c.name, c.id, c.channel), c.expected);
    }
}

TEST (TrackRoles, MelodicRoles)
{
    struct Case { const char* name; const char* id; const char* role; bool expected; };
    // Whole words count, so Bassoon is a woodwind. A second word can cancel a role: Lead Vocal is
    // no lead, but Talkbox Vocal is. The role text is trimmed and its case ignored.
    const Case cases[] = {
        { "Lead Vocal", "", "lead", false },    { "Talkbox Vocal", "", "lead", true },
        { "LD1", "", "lead", true },            { "Synth", "gm_program:81", "lead", true },
        { "Bassoon", "", "woodwinds", true },   { "Choir", "", "choir", true },
        { "Choir Pad", "", "pad", true },       { "Vocal Texture", "", "pad", false },
        { "String Pad", "", "strings", false }, { "Kick", "", "lead", false },
        { "Lead", "", "keys", false },          { "Violin", "", " Strings ", true },
        { "Horns", "", "brass", true },         { "Krar", "", "guitar", true },
        { "Piano Lead", "", "lead", false },    { "Solo", "", "solo", true },
        { "Texture", "gm_program:53", "vocal_texture", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.id + " / " + c.role);
        EXPECT_EQ (hxv::trackHasRole (c.name, c.id, c.role), c.expected);
    }
}
