/*
 * Feeds short prompts to the parsers for durations, bar counts and tempo, and checks the step from
 * seconds to bars. A result of 0 means that nothing usable was found, except for the tempo, which
 * falls back to the number passed in or to 120. Each table sets accepted forms beside near misses,
 * so a looser pattern shows up as a wrong number.
 */
#include "ui/prompt/PromptLengthText.h"
#include "ui/prompt/PromptText.h"

#include <gtest/gtest.h>

TEST (PromptLengthText, DurationsAreReadFromClocksMinutesAndSecondsButNotFromDrumMachines)
{
    // An unusable number does not end the search: the 20 digits are passed over and "1 minute"
    // still gives 60. "31 minutes" and "1801 seconds" are too long and give 0.
    const std::pair<const char*, double> cases[] = {
        { "make it 2 minutes long", 120.0 },
        { "a 1.5 min intro", 90.0 },
        { "31 minutes", 0.0 },
        { "a 2m jam", 120.0 },
        { "2-m jam", 120.0 },
        { "2 m jam", 0.0 },
        { "808s and 909s", 0.0 },
        { "90s vibe", 90.0 },
        { "90 s vibe", 0.0 },
        { "45 seconds of ambience", 45.0 },
        { "1801 seconds", 0.0 },
        { "at 3:45pm", 0.0 },
        { "track length 2:05", 125.0 },
        { "10:30:00", 0.0 },
        { "0:00 start", 0.0 },
        { "in 3/4 for 2 minutes", 120.0 },
        { "take2 minutes", 0.0 },
        { "99999999999999999999 minutes then 1 minute", 60.0 },
    };

    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ (parseExplicitSeconds (text), seconds) << text;
}

TEST (PromptLengthText, BarCountsStandApartFromWordsDecimalsAndSignatures)
{
    // A number belonging to something larger is not cut apart: "3.5 bars" is not 5 bars and "4/4
    // bars" not 4. 256 is accepted, 300 is not.
    const std::pair<const char*, int> cases[] = {
        { "a 16-bar loop", 16 },   { "take2 in 8 bars", 8 }, { "3.5 bars", 0 },     { "2 bars", 0 },
        { "12 measures", 12 },     { "4/4 bars", 0 },        { "300 bars", 0 },     { "16 beats then 32 bars", 32 },
        { "99999999999 bars", 0 }, { "256 BARS", 256 },     { "no length here", 0 },
    };

    for (const auto& [text, bars] : cases)
        EXPECT_EQ (parseExplicitBars (text), bars) << text;
}

TEST (PromptLengthText, TempoWordsAreReadInRangeAndTheFallbackOnlyWhenUsable)
{
    struct Case
    {
        const char* text;
        int fallback, expected;
    };
    // A tempo out of range gives way to a later one, then to the fallback. A fallback of 20 is
    // itself unusable, which leaves 120. A letter right before the number spoils it, also one
    // outside ASCII.
    const Case cases[] = {
        { "120bpm", 100, 120 },          { "at 95 BPM", 100, 95 },        { "300 bpm", 100, 100 },
        { "bpm 120", 100, 100 },         { "x95 bpm", 100, 100 },         { "95 bpms", 100, 100 },
        { "300 bpm then 90 bpm", 0, 90 }, { "no tempo", 20, 120 },         { "caf\xc3\xa9" "95 bpm", 110, 110 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (detectPromptBpm (juce::String::fromUTF8 (c.text), c.fallback), c.expected) << c.text;
}

TEST (PromptLengthText, SecondsBecomeBarsInGroupsOfFour)
{
    struct Case
    {
        double seconds, bpm;
        int numerator, denominator, expected;
    };
    // 60 s at 120 bpm are 120 beats or 30 bars, rounded up to 32; at 90 bpm they are 22.5 bars, so
    // 24. 600 bars are held at 256, 1.5 bars become 4, and no length at all gives 8.
    const Case cases[] = { { 60, 120, 4, 4, 32 }, { 180, 120, 4, 4, 92 }, { 60, 90, 4, 4, 24 },
                           { 600, 240, 4, 4, 256 }, { 3, 120, 4, 4, 4 },  { 0, 120, 4, 4, 8 } };

    for (const auto& c : cases)
        EXPECT_EQ (barsForSeconds (c.seconds, c.bpm, c.numerator, c.denominator), c.expected) << c.seconds << " " << c.bpm;

    // A preset above 1000 carries its seconds on top of 1000, so 1120 means 120; 1000 itself and a
    // smaller number carry none.
    EXPECT_EQ (secondsOfDurationPreset (1120), 120.0);
    EXPECT_EQ (secondsOfDurationPreset (1000), 0.0);
    EXPECT_EQ (secondsOfDurationPreset (16), 0.0);
}
