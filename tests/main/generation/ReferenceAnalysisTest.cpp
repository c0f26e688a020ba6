/*
 * Checks the texts and values derived from the reply to a reference analysis. JSON goes through
 * AnalysisResult::fromJson, and the result is handed to free functions that build the dialog
 * message, the short summary, the hint line and the stored source, tempo and key. The tables
 * include incomplete and unreadable replies, which must give fallbacks instead of failures.
 */
#include "main/generation/ReferenceAnalysis.h"

#include <gtest/gtest.h>

namespace
{
/** The reply a WAV analysis gives, with the fields the dialog shows. */
const char* const analysedWav = R"({"request_id": "r1", "success": true, "source_path": "/music/ref.wav",
    "prompt_hints": "add vinyl crackle",
    "analysis": {"bpm": 127.5, "bpm_confidence": 0.9, "key": "A", "mode": "minor", "key_confidence": 0.8,
                 "estimated_genre": "lofi", "genre_confidence": 0.7, "style_tags": ["dusty", "warm"]}})";
} // namespace

TEST (ReferenceAnalysis, DialogMessageListsWhatWasFound)
{
    const auto result = AnalysisResult::fromJson (analysedWav);
    EXPECT_EQ (buildAnalyzeResultMessage (result),
               "Analysis complete!\n\nBPM: 127.5 (conf 0.90)\nKey: A minor (conf 0.80)\nEstimated genre: lofi (conf 0.70)\n"
               "Style tags: dusty, warm\n\nPrompt hints: add vinyl crackle\n\n"
               "Would you like to apply these settings to the current session?");

    // Nothing found leaves only the frame of the message; a tempo of 0 has no line.
    const auto empty = AnalysisResult::fromJson (R"({"success": true, "analysis": {"bpm": 0}})");
    // The four line breaks in a row are the two breaks before and the two after the list of
    // findings, which is empty here.
    EXPECT_EQ (buildAnalyzeResultMessage (empty),
               "Analysis complete!\n\n\n\nWould you like to apply these settings to the current session?");
}

TEST (ReferenceAnalysis, SummaryAndHints)
{
    struct Case
    {
        const char* json;
        const char* summary;
        const char* hints;
    };
    // A "minor" key becomes "Am" and a "major" one just "C", while other modes are written out, as
    // in "D dorian". The match is case-sensitive, so "Minor" stays a word. The hint line prefers
    // prompt hints, then a wording for replies that have style tags, then the general one.
    const Case cases[] = {
        { analysedWav, "BPM 127.5 | Key Am | Genre lofi | Tags dusty, warm", "Prompt hints: add vinyl crackle" },
        { R"({"analysis": {"key": "D", "mode": "dorian", "style_tags": ["airy"]}})", "Key D dorian | Tags airy",
          "Hints only - no settings have been auto-applied." },
        { R"({"analysis": {"key": "C", "mode": "major"}})", "Key C",
          "Hints only - no auto-apply, no in-panel spectrum/apply path." },
        { R"({"analysis": {"key": "E", "mode": "Minor"}})", "Key E Minor",
          "Hints only - no auto-apply, no in-panel spectrum/apply path." },
        { "{}", "Reference hints returned via /analyze.", "Hints only - no auto-apply, no in-panel spectrum/apply path." },
    };

    for (const auto& c : cases)
    {
        // Names the JSON in a failure message, since the rows share the same checks.
        SCOPED_TRACE (c.json);
        const auto result = AnalysisResult::fromJson (c.json);
        EXPECT_EQ (buildReferenceSummary (result), c.summary);
        EXPECT_EQ (buildReferenceHintText (result), c.hints);
    }
}

TEST (ReferenceAnalysis, StoredReferenceValues)
{
    struct Case
    {
        const char* json;
        const char* source;
        int bpm;
        const char* key;
    };
    // The source inside "analysis" wins over the outer ones, and "path" wins over "url". Tempo is
    // rounded to the nearest whole number: 127.5 gives 128, 127.4 gives 127 and 89.5 gives 90. The
    // stored key has no room for other mode names, so "A" with "Minor" is kept as "A", unlike in
    // the summary. Text that is not JSON gives empty values and 0.
    const Case cases[] = {
        { analysedWav, "/music/ref.wav", 128, "Am" },
        { R"({"source_path": "/a.wav", "analysis": {"source_url": "https://x/y", "bpm": 127.4, "key": "A", "mode": "Minor"}})",
          "https://x/y", 127, "A" },
        { R"({"url": "https://u", "path": "/p.wav", "analysis": {"bpm": 89.5, "key": "F#", "mode": "major"}})", "/p.wav", 90,
          "F#" },
        { R"({"url": "https://u", "analysis": {}})", "https://u", 0, "" },
        { R"({"analysis": {"bpm": 100}})", "", 100, "" },
        { "not json", "", 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto result = AnalysisResult::fromJson (c.json);
        EXPECT_EQ (referenceSourceOf (result), c.source);
        EXPECT_EQ (referenceBpmOf (result), c.bpm);
        EXPECT_EQ (referenceKeyOf (result), c.key);
    }
}
