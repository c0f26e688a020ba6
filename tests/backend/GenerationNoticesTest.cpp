/*
 * Checks how three kinds of backend message are read from JSON text: progress, errors and audio
 * analysis. Each goes through a static fromJson that returns a filled object even for text that is
 * not JSON, so callers get fallback values rather than a failure. The tables pin the conversions
 * between numbers, text and flags, and what happens to values of the wrong shape.
 */
#include "backend/AnalysisResult.h"
#include "backend/BackendError.h"
#include "backend/GenerationProgress.h"

#include <gtest/gtest.h>

TEST (GenerationProgressTest, ReadsFieldsAndFallsBack)
{
    struct Case
    {
        const char* json;
        juce::String requestId, step, message;
        float percent;
    };

    // Text fields accept other types: the number 3 reads as "3", null as an empty string, and an
    // object as its own JSON text. The percentage accepts numeric text such as "0.5", while an
    // array gives 0.
    const Case cases[] = {
        { "{\"request_id\": \"r\", \"step\": \"rendering\", \"percent\": 0.25, \"message\": \"Half\"}", "r", "rendering", "Half", 0.25f },
        { "{\"percent\": \"0.5\", \"message\": 3, \"step\": null}", "", "", "3", 0.5f },
        { "{\"percent\": 1.5}", "", "", "", 1.5f },                    // kept as sent
        { "{\"percent\": 1e300}", "", "", "", 0.0f },                  // does not fit a float
        { "{\"percent\": 1e999}", "", "", "", 0.0f },
        { "{\"percent\": [1], \"request_id\": {\"a\": 1}}", "{\"a\": 1}", "", "", 0.0f },
        { "not json", "", "", "", 0.0f },
        { "[1, 2]", "", "", "", 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto progress = GenerationProgress::fromJson (c.json);
        EXPECT_EQ (progress.requestId, c.requestId);
        EXPECT_EQ (progress.step, c.step);
        EXPECT_EQ (progress.message, c.message);
        EXPECT_FLOAT_EQ (progress.percent, c.percent);
    }
}

TEST (BackendErrorTest, ReadsFieldsAndFallsBack)
{
    struct Case
    {
        const char* json;
        int code;
        juce::String message;
        bool recoverable;
    };

    // The fallback for recoverable depends on the input: text that is not JSON counts as
    // recoverable, but an object without the flag does not. Codes are cut towards zero, so -7.9
    // gives -7, and numbers too large for an int, such as 1e20, give 0.
    const Case cases[] = {
        { "{\"request_id\": \"r\", \"code\": 404, \"message\": \"gone\", \"recoverable\": true}", 404, "gone", true },
        { "{\"message\": \"only a message\"}", 0, "only a message", false },
        { "not json", 0, "", true },
        { "{\"code\": \"42\", \"recoverable\": \"true\"}", 42, "", true },
        { "{\"code\": 1e20, \"recoverable\": 0}", 0, "", false },
        { "{\"code\": 99999999999999999999}", 0, "", false },
        { "{\"code\": -7.9}", -7, "", false },
        { "{\"code\": {\"x\": 1}, \"recoverable\": [true]}", 0, "", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto error = BackendError::fromJson (c.json);
        EXPECT_EQ (error.code, c.code);
        EXPECT_EQ (error.message, c.message);
        EXPECT_EQ (error.recoverable, c.recoverable);
    }
}

TEST (AnalysisResultTest, ReadsTheAnalysisObject)
{
    // The id, success flag and prompt hints stand at the top level, the measured values inside
    // "analysis". The key is left out on purpose to show that it reads as empty.
    const juce::String json = "{\"request_id\": \"a1\", \"success\": true, \"prompt_hints\": \"dusty\", "
                              "\"analysis\": {\"bpm\": 128.4, \"bpm_confidence\": \"0.9\", \"mode\": \"minor\", "
                              "\"estimated_genre\": \"house\", \"genre_confidence\": 0.5, "
                              "\"style_tags\": [\"warm\", \"\", 3]}}";
    auto result = AnalysisResult::fromJson (json);

    EXPECT_EQ (result.rawJson, json);
    EXPECT_EQ (result.requestId, "a1");
    EXPECT_TRUE (result.success);
    EXPECT_EQ (result.promptHints, "dusty");
    EXPECT_FLOAT_EQ (result.bpm, 128.4f);
    EXPECT_FLOAT_EQ (result.bpmConfidence, 0.9f);
    EXPECT_EQ (result.key, "");
    EXPECT_EQ (result.mode, "minor");
    EXPECT_EQ (result.estimatedGenre, "house");
    EXPECT_FLOAT_EQ (result.genreConfidence, 0.5f);
    // Tags keep their empty entries, unlike the repair hints of a DiagnosticsReport, and the
    // number 3 becomes text.
    EXPECT_EQ (result.styleTags, juce::StringArray ({ "warm", "", "3" }));
}

TEST (AnalysisResultTest, KeepsRawTextWhateverTheShape)
{
    struct Case
    {
        const char* json;
        juce::String requestId;
        bool success;
    };

    // The last two rows are valid objects with a wrong part inside. An analysis that is text is
    // passed over while the id and success flag are still read. A plain string for style_tags
    // gives no tags, and the bpm "fast" gives 0.
    const Case cases[] = {
        { "garbage", "", false },
        { "[]", "", false },
        { "{\"request_id\": \"x\", \"success\": 1, \"analysis\": \"text\"}", "x", true },
        { "{\"request_id\": \"y\", \"analysis\": {\"style_tags\": \"one\", \"bpm\": \"fast\"}}", "y", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto result = AnalysisResult::fromJson (c.json);
        // The input is kept unchanged even when nothing could be read from it.
        EXPECT_EQ (result.rawJson, juce::String (c.json));
        EXPECT_EQ (result.requestId, c.requestId);
        EXPECT_EQ (result.success, c.success);
        EXPECT_FLOAT_EQ (result.bpm, 0.0f);
        EXPECT_TRUE (result.styleTags.isEmpty());
    }
}
