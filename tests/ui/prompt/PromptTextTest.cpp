/*
 * Checks the helpers that turn prompt text, genre ids, durations and provider ids into the values
 * the prompt code works with. The tests call them directly and share no state. Where a test walks
 * a table, SCOPED_TRACE names the failing row, and EXPECT_EQ lets the remaining rows still run.
 */
#include "ui/prompt/PromptText.h"

#include <gtest/gtest.h>

TEST (PromptText, TimeSignatureIsTheFirstOneSpelledOutElseTheGroovesElseFourFour)
{
    struct Case
    {
        const char* prompt;
        const char* genre;
        TimeSignature expected;
    };
    // The numerators 1 and 17 are refused while 12 is taken, and a letter touching the fraction
    // spoils it, as in v2/4. With no usable fraction, a word in the prompt or the genre id can
    // still give 6/8, but a fraction beats the genre: 3/4 wins over ethio_jazz.
    const Case cases[] = {
        { "lofi in 7/8", "", { 7, 8 } },
        { "waltz 3/4 feel", "", { 3, 4 } },
        { "12/8 blues", "", { 12, 8 } },
        { "1/4 notes", "", { 4, 4 } },
        { "17/8", "", { 4, 4 } },
        { "v2/4", "", { 4, 4 } },
        { "2/4x", "", { 4, 4 } },
        { "2024/10/05", "", { 4, 4 } },
        // a candidate out of range does not stop the scan
        { "1/3 then 5/4", "", { 5, 4 } },
        { "99999999999999999999/4 then 6/8", "", { 6, 8 } },
        { "an acrobatic groove", "", { 6, 8 } },
        { "x", "ethio_jazz", { 6, 8 } },
        { "in 3/4 anyway", "ethio_jazz", { 3, 4 } },
        { "", "", { 4, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.prompt) + " | " + c.genre);
        EXPECT_EQ (inferTimeSignature (c.prompt, c.genre), c.expected);
    }
}

TEST (PromptText, GenreIdsReadAsWords)
{
    // The part rnb has its own spelling. Other parts get one capital and the rest in lower case,
    // so LO becomes Lo, and separators at the ends leave no blanks.
    EXPECT_EQ (formatGenreIdForPrompt ("west_coast-rnb"), "West Coast R&B");
    EXPECT_EQ (formatGenreIdForPrompt ("g_funk"), "G Funk");
    EXPECT_EQ (formatGenreIdForPrompt ("__LO-fi__"), "Lo Fi");
    EXPECT_EQ (formatGenreIdForPrompt ("g"), "G");
    EXPECT_EQ (formatGenreIdForPrompt (""), "");
}

TEST (PromptText, BarsForADurationRoundToGroupsOfFour)
{
    struct Case
    {
        double seconds, bpm;
        int numerator, denominator, expected;
    };
    // 60 s at 120 bpm is 120 beats, or 30 bars of 4/4; that is 7.5 groups of four, rounded up to
    // 8, so 32. In 6/8 a bar lasts three quarter notes, giving 40. Results stay within 4 to 256,
    // and a zero input gives 8.
    const Case cases[] = {
        { 60, 120, 4, 4, 32 },  { 180, 120, 4, 4, 92 },  { 60, 90, 4, 4, 24 },  { 600, 240, 4, 4, 256 },
        { 3, 120, 4, 4, 4 },    { 0, 120, 4, 4, 8 },     { 60, 0, 4, 4, 8 },    { 60, 120, 0, 4, 8 },
        { 60, 120, 6, 8, 40 },  { 1e300, 120, 4, 4, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s at " + juce::String (c.bpm));
        EXPECT_EQ (barsForSeconds (c.seconds, c.bpm, c.numerator, c.denominator), c.expected);
    }
}

TEST (PromptText, SnippetsAreOneLineAndCut)
{
    EXPECT_EQ (toSingleLineSnippet ("  a\n\tb   c  ", 64), "a b c");
    // The limit includes the three dots, so 8 leaves room for five characters.
    EXPECT_EQ (toSingleLineSnippet ("abcdefghij", 8), "abcde...");
    // a limit below 8 behaves as 8
    EXPECT_EQ (toSingleLineSnippet ("abcdefghij", 2), "abcde...");
    // a blank at the cut is not kept before the dots
    EXPECT_EQ (toSingleLineSnippet ("abcd efghij", 8), "abcd...");
    EXPECT_EQ (toSingleLineSnippet (juce::String::repeatedString ("x", 200), 64).length(), 64);
}

TEST (PromptText, MemoryTagsAreRemoved)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // An unclosed tag swallows the text up to its end. A tag alone on its line takes that line
    // away too, and the CRLF style of the others survives. Runs of line breaks shrink to two even
    // without a tag.
    const Case cases[] = {
        { "", "" },
        { "keep the bass [memory: user likes 808s] tight", "keep the bass tight" },
        { "A [MEMORY:x]", "A" },
        { "[memory:x]\nnext line", "next line" },
        { "open [memory: never closed", "open" },
        { "a\n\n\n\nb", "a\n\nb" },
        { "no tags here", "no tags here" },
        // inside a line the words keep one blank between them, whatever stood before the tag
        { "a [memory:x]b", "a b" },
        { "a\t[memory:x]b", "a\tb" },
        { "Hello [memory: likes lo-fi] world", "Hello world" },
        { "Intro\n[MEMORY: x]\nNext", "Intro\nNext" },
        { "Intro\r\n  [memory: x]\r\nNext", "Intro\r\nNext" },
        { "one [memory:a] two [memory:b] three", "one two three" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        EXPECT_EQ (stripMemoryTags (c.in), juce::String (c.out));
    }
}

TEST (PromptText, PlannerFamiliesOfProviderIds)
{
    // Ids are trimmed and lower-cased before the lookup. An id with no known family comes back as
    // its own family, and an empty one means the local planner.
    EXPECT_EQ (plannerProviderFamilyFor ("  Claude_SDK "), "claude");
    EXPECT_EQ (plannerProviderFamilyFor ("antigravity"), "antigravity_acp");
    EXPECT_EQ (plannerProviderFamilyFor ("my_local_llm"), "my_local_llm");
    EXPECT_EQ (plannerProviderFamilyFor (""), "orvane_local");
    EXPECT_EQ (plannerProviderFamilyFor ("openai_codex"), "codex");
}
