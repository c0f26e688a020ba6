/*
 * Builds the refine request text from a context and checks it line by line, first with most fields
 * unknown and then with them filled in. A second test covers the mode spellings that the request
 * relies on.
 */
#include "ui/prompt/StemRefineRequest.h"

#include <gtest/gtest.h>

TEST (StemRefineRequest, TheRequestNamesTheStemItsBarsAndModeAndLeavesOutWhatIsUnknown)
{
    StemRefineContext context;
    context.role = " bass ";
    context.startBar = 5;
    // A count of 0 becomes 16 bars, so the range ends at 5 + 16 - 1 = 20.
    context.barCount = 0;
    context.conditioningMode = "Drums + Bass.";
    // With loudness and peak both at -120 the loudness line is left out, and the direction follows
    // the mode directly.
    context.loudnessLufs = -120.0f;
    context.peakDbfs = -120.0f;

    const auto lines = juce::StringArray::fromLines (buildStemRefineRequestText (context));
    EXPECT_EQ (lines[0], "[STEM REFINE REQUEST]");
    EXPECT_EQ (lines[1], "Target Stem: Neural bass (Role: bass)");
    EXPECT_EQ (lines[2], "Bar Range: Bars 5-20 (16 bars)");
    EXPECT_EQ (lines[3], "Current Conditioning Mode: drums_bass_only");
    EXPECT_EQ (lines[4], "Producer Direction: Brainstorm a musical stem fitting this arrangement");
    EXPECT_EQ (lines[5], "");
    EXPECT_EQ (lines[lines.size() - 1], "STEM_MODE: <prompt_only or drums_bass_only>");
    EXPECT_FALSE (buildStemRefineRequestText (context).endsWith ("\n"));

    context.stemName = "Horns";
    context.role = {};
    context.genre = "jazz";
    context.bpm = 104;
    context.key = "F";
    context.scale = "minor";
    context.loudnessLufs = -14.25f;
    context.conditioningMode = "bed";
    const auto full = juce::StringArray::fromLines (buildStemRefineRequestText (context));
    EXPECT_EQ (full[1], "Genre: jazz");
    EXPECT_EQ (full[2], "Tempo: 104 BPM");
    EXPECT_EQ (full[3], "Key/Mode: F minor");
    EXPECT_EQ (full[4], "Target Stem: Horns");
    EXPECT_EQ (full[6], "Current Conditioning Mode: prompt_only") << "an unknown mode falls back";
    // Only the start of the loudness is compared, so the rounding of -14.25 to one decimal is left
    // open.
    EXPECT_TRUE (full[7].startsWith ("Stem Loudness: -14.") && full[7].endsWith (" LUFS, Peak -120.0 dBFS")) << full[7];
}

TEST (StemRefineRequest, ModeSpellingsNormalise)
{
    const std::pair<const char*, const char*> cases[] = {
        { "prompt", "prompt_only" },  { "`rhythm`.", "rhythm_bed" }, { "**Full Mix**", "full_mix" },
        { "<drums-and-bass>", "drums_bass_only" }, { "bed", "" },   { "", "" },
    };

    for (const auto& [text, mode] : cases)
        EXPECT_EQ (normalizeStemConditioningMode (text), juce::String (mode)) << text;
}
