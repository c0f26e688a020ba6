/*
 * Runs the directive parser over whole replies, then its helpers over single lines. Each table row
 * pairs a reply and the plain flag with the prompt, mode and leftover text expected from it.
 */
#include "ui/prompt/StemDirectives.h"

#include <gtest/gtest.h>

TEST (StemDirectives, RepliesGiveTheirStemPromptModeAndTheRest)
{
    struct Case
    {
        const char* text;
        // With this set, a bare "Prompt:" line supplies the prompt without counting as explicit;
        // with it clear, the same line stays in the rest.
        bool plain;
        const char* prompt;
        bool explicitPrompt;
        const char* mode;
        const char* rest;
    };
    // An underscore directive is found even in mid-line. In the row that has both forms, "cello
    // line" wins over "warm pad", the plain line is dropped and "notes" is kept.
    const Case cases[] = {
        { "Brass fits the gap.\nSTEM_PROMPT: solo trumpet, dry\nSTEM_MODE: Prompt-Only.", false, "solo trumpet, dry", true,
          "prompt_only", "Brass fits the gap." },
        { "Stem Prompt:\n\nbright plucked koto\nafter", false, "bright plucked koto", true, "", "after" },
        { "- **Stem Mode:** drums + bass", false, "", false, "drums_bass_only", "" },
        { "STEM_MODE: <`full`>", false, "", false, "full_mix", "" },
        { "Stem Mode: vocals", false, "", false, "", "" },
        { "Prompt: warm pad", true, "warm pad", false, "", "" },
        { "Prompt: warm pad", false, "", false, "", "Prompt: warm pad" },
        { "Prompt: warm pad\nnotes STEM_PROMPT: cello line", true, "cello line", true, "", "notes" },
        { "Stem Prompt: '**lead synth**'", false, "lead synth", true, "", "" },
        { "> * Stem Prompt: `muted guitar`\r\nStem mode:\r\nrhythm", false, "muted guitar", true, "rhythm_bed", "" },
        { "no directives here", true, "", false, "", "no directives here" },
        { "   ", true, "", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto d = parseStemDirectives (c.text, c.plain);
        EXPECT_EQ (d.prompt, c.prompt);
        // Derived from the expected text, so an empty prompt also demands a false flag. The mode
        // works alike: "vocals" is no known mode, yet its line still leaves the rest.
        EXPECT_EQ (d.hasPrompt, juce::String (c.prompt).isNotEmpty());
        EXPECT_EQ (d.explicitStemPrompt, c.explicitPrompt);
        EXPECT_EQ (d.mode, c.mode);
        EXPECT_EQ (d.hasMode, juce::String (c.mode).isNotEmpty());
        EXPECT_EQ (d.remainingText, c.rest);
    }
}

TEST (StemDirectives, CleaningUnwrapsAtMostSixPairs)
{
    EXPECT_EQ (cleanStemPromptText ("'**lead synth**'"), "lead synth");
    // Seven quotes stand on each side; six pairs come off and one is left.
    EXPECT_EQ (cleanStemPromptText ("'''''''x'''''''"), "'x'");
    EXPECT_EQ (cleanStemPromptText ("\"*`__koto__`*\""), "koto");

    juce::String v;
    EXPECT_TRUE (matchDirectiveLine ("**STEM MODE:** full", "stem_mode", v));
    EXPECT_EQ (v, "full");
    // The underscore spelling is found by the text search, not the line matcher.
    EXPECT_FALSE (matchDirectiveLine ("STEM_PROMPT: x", "stem_prompt", v));
    EXPECT_FALSE (matchDirectiveLine ("no colon", "prompt", v));
    EXPECT_TRUE (isDirectiveLine ("- Prompt: y"));
    EXPECT_FALSE (isDirectiveLine ("Tempo: 90"));
}
