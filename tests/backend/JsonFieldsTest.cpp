/*
 * Holds the JSON readers to two promises: numbers that don't fit fall back or are clamped instead
 * of overflowing, and malformed text leaves usable records behind. The first test runs each value
 * through the basic conversions. The second sends each text to a row of readers, some of which
 * take the raw text and others the value already parsed by util::parseJson. Where no expectation
 * follows a call, returning normally is the whole check.
 */
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "backend/AnalysisResult.h"
#include "backend/BackendError.h"
#include "backend/GenerationProgress.h"
#include "backend/GenerationResult.h"
#include "backend/InstrumentMatch.h"
#include "backend/JsonFields.h"
#include "backend/SampleLibraryEntry.h"
#include "backend/TrackTemplate.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <limits>

TEST (JsonFieldsTest, ConvertsLikeTheFrameworkWithoutOverflow)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        juce::var value;
        int asInt;
        double asDouble;
        bool asBool;
        juce::String asText;
    };

    // The fallback passed in is -1, so -1 in the table marks a refused value: 5000000000 doesn't
    // fit an int but is fine as a double. Text without a number gives 0 and not the fallback,
    // hence the 0 for "TRUE". Fractions are cut towards zero, -7.9 to -7. As a bool, "0.5" is
    // false because its whole part is 0, while "TRUE" and " Yes " are true by their words.
    const Case cases[] = {
        { "void", juce::var(), 0, 0.0, false, "" },
        { "int", 42, 42, 42.0, true, "42" },
        { "negative fraction", -7.9, -7, -7.9, true, "-7.9" },
        { "int64 too large for int", (juce::int64) 5000000000LL, -1, 5.0e9, true, "5000000000" },
        { "huge double", 1.0e300, -1, 1.0e300, true, "1.0e300" },
        { "infinity", inf, -1, -1.0, true, "inf" },
        { "nan", nan, -1, -1.0, false, "nan" },
        { "numeric text", "  12 ", 12, 12.0, true, "  12 " },
        { "digit run past int", "99999999999999999999", -1, 1.0e20, true, "99999999999999999999" },
        { "text true", "TRUE", 0, 0.0, true, "TRUE" },
        { "text yes", " Yes ", 0, 0.0, true, " Yes " },
        { "text half", "0.5", 0, 0.5, false, "0.5" },
        { "bool", true, 1, 1.0, true, "1" },
        { "array", juce::Array<juce::var> { 1, "a" }, -1, -1.0, false, "[1, \"a\"]" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (jsonfields::toInt (c.value, -1), c.asInt);
        EXPECT_DOUBLE_EQ (jsonfields::toDouble (c.value, -1.0), c.asDouble);
        EXPECT_EQ (jsonfields::toBool (c.value, false), c.asBool);

        if (c.value.isDouble() && ! std::isfinite ((double) c.value))
            continue;   // the framework's text of a non-finite number is not ours to fix

        EXPECT_EQ (jsonfields::toText (c.value), c.asText);
    }

    // 1e300 fits a double but not a float, and a plain cast of it would be undefined, so toFloat
    // has to refuse it.
    EXPECT_FLOAT_EQ (jsonfields::toFloat (juce::var (1.0e300), -2.0f), -2.0f);
    EXPECT_FLOAT_EQ (jsonfields::toFloat (juce::var (0.25), -2.0f), 0.25f);
    EXPECT_EQ (jsonfields::barNumber (juce::var (1.0e300)), jsonfields::maxBarNumber);
    // Negative bars become 0 here, not 1, although a parsed section promises a start of at least
    // 1.
    EXPECT_EQ (jsonfields::barNumber (juce::var (-5)), 0);
}

TEST (JsonFieldsTest, EveryReaderSurvivesHostileInput)
{
    // Each text reaches every reader; none may crash, throw or leave garbage behind.
    const juce::String texts[] = {
        "", "   ", "null", "true", "12", "\"text\"", "[]", "{}", "[[[[[[[[[[]]]]]]]]]]", "{\"a\":",
        "{\"request_id\": 5, \"success\": \"yes\", \"sections\": 3, \"metadata\": [], \"takes\": \"x\"}",
        "{\"sections\": [null, {}, [], {\"bars\": -1e308}, {\"start_bar\": {}, \"end_bar\": []}], \"regenerated_bars\": {}}",
        "{\"percent\": 1e999, \"code\": -1e999, \"seq\": 1e19, \"usage\": {\"input_tokens\": 1e999}, \"tool_activity\": {}}",
        "{\"daw_actions\": [null, 1, \"x\", {\"params\": null}], \"auth_methods\": [[]], \"rsi_proposals\": [{\"diffs\": [null]}]}",
        "{\"verifier_diagnostic\": \"{\\\"faults\\\": [1, {\\\"bar_indices\\\": [1e999, \\\"z\\\"]}]}\"}",
        "{\"tracks\": [{\"preset\": \"p\", \"macros\": {\"tone\": 1e999, \"drive\": null}, \"track_ref\": {\"index\": 1e40}}]}",
        "{\"\\u0000\": \"\\ud800\", \"name\": \"\\u0007\"}",
    };

    for (auto& text : texts)
    {
        SCOPED_TRACE (text);
        // The 1e999 in some texts lies beyond the largest double, which is why finiteness is
        // checked below.
        auto parsed = util::parseJson (text);

        GenerationResult result;
        parseGenerationResult (text, result);
        EXPECT_GE (result.regeneratedEndBar, -1);

        // Together these checks give 1 <= start <= end <= maxBarNumber, even for a section of
        // -1e308 bars.
        for (auto& section : result.sections)
        {
            EXPECT_GE (section.startBar, 1);
            EXPECT_LE (section.endBar, jsonfields::maxBarNumber);
            EXPECT_LE (section.startBar, section.endBar);
        }

        auto progress = GenerationProgress::fromJson (text);
        EXPECT_TRUE (std::isfinite (progress.percent));
        BackendError::fromJson (text);
        // The raw text is kept even when it can't be parsed.
        EXPECT_EQ (AnalysisResult::fromJson (text).rawJson, text);
        AgentReply::fromJson (text);
        AgentStreamEvent::fromJson (text);
        auto usage = LlmUsage::fromVar (parsed);
        EXPECT_TRUE (std::isfinite (usage.estimatedCostUsd));
        parseDiagnosticsReport (parsed);
        GenrePackProposal::fromVar (parsed);
        parseInstrumentMatch (parsed);
        SampleLibraryEntry entry;
        entry.readFromVar (parsed);

        // The range test on the values also fails for NaN, since comparisons with NaN are false.
        for (auto& t : parseTrackTemplates (text))
            for (auto value : t.macroValues)
                EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
    }
}
