/*
 * Checks how pairs of bar numbers become one repair range, how that range is worded in the status
 * text, how a repair reply is read back into a plan, and how a feedback payload gets the genre and
 * session it lacks. A range counts bars from zero and its end is exclusive, so { 2, 12 } is shown
 * to the user as bars 3-12. Replies start as JSON text and are read against a payload and a
 * requested range, which fill in what the reply leaves out. The table tests name the failing row
 * through SCOPED_TRACE.
 */
#include "main/agent/SectionRepairRules.h"

#include <gtest/gtest.h>

namespace
{
// Leaves the other fields at their defaults. The critique can end up in a plan's notes, and the
// tracks stand in when a reply names none.
PreferenceFeedback payloadWith (const juce::String& critique, const juce::StringArray& tracks)
{
    PreferenceFeedback payload;
    payload.opinionMarkdown = critique;
    payload.highlightedTracks = tracks;
    return payload;
}
} // namespace

TEST (SectionRepairRules, HighlightedPairsBecomeOneZeroBasedRange)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> pairs;
        int lo, hi;
    };
    // The pairs are one-based with an inclusive end, so the start drops by one and the end stays.
    // { 3, 4 } and { 9, 12 } give lowest start 3 and highest end 12, hence 2 to 12 with the gap
    // included. An end below its start is raised to it: { 6, 2 } reads as bar 6 alone. No pairs
    // give the empty range 0 to 0.
    const Case cases[] = {
        { "bar 0 means bar 1", { { 0, 0 } }, 0, 1 },
        { "two ranges are covered whole", { { 3, 4 }, { 9, 12 } }, 2, 12 },
        { "an end before its start", { { 6, 2 } }, 5, 6 },
        { "none", {}, 0, 0 },
        { "huge numbers stay in range", { { 2000000000, 2000000000 } }, maxRepairBar - 1, maxRepairBar },
        { "negative numbers", { { -5, -1 } }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto range = repairRangeFromBarPairs (c.pairs);
        EXPECT_EQ (range.lo, c.lo);
        EXPECT_EQ (range.hi, c.hi);
    }
}

TEST (SectionRepairRules, StatusNamesSectionsOrTheSelectedRange)
{
    // Only the start is shifted for display, because an exclusive zero-based end equals the
    // inclusive one-based one. Empty lists read as "selected range" and "All Tracks".
    EXPECT_EQ (targetedRepairStatusText ({ 2, 12 }, {}, {}),
               "Regenerating selected range (bars 3-12) [All Tracks] with your critique...");
    EXPECT_EQ (targetedRepairStatusText ({ 0, 1 }, {}, {}),
               "Regenerating selected range (bars 1-1) [All Tracks] with your critique...");
    EXPECT_EQ (targetedRepairStatusText ({ 0, 8 }, { "Chorus", "Drop" }, { "Bass", "Keys" }),
               "Regenerating Chorus, Drop (bars 1-8) [Bass, Keys] with your critique...");
}

TEST (SectionRepairRules, ReplyRangeComesFromTargetsThenRepairedRangesThenTheRequest)
{
    struct Case
    {
        const char* name;
        const char* result;
        int lo, hi;
        juce::StringArray tracks;
    };
    // Bars in regeneration_targets are already zero-based with an exclusive end and are taken as
    // they are, while repaired_bar_ranges is one-based and inclusive, so [5, 6] becomes 4 to 6.
    // Malformed entries such as ["x", 3], [9] or a track 7 are skipped without losing their
    // neighbours. A target lacking a usable start or end counts as no target, and 1e12 must be
    // limited because it does not fit an int.
    const Case cases[] = {
        { "regeneration target", R"({"regeneration_targets": [{"start_bar": 4, "end_bar": 8, "target_tracks": ["Bass"]}]})",
          4, 8, { "Bass" } },
        { "targets are joined, tracks listed once",
          R"({"regeneration_targets": [{"start_bar": 6, "end_bar": 10, "target_tracks": ["Keys", "Bass"]},
                                       {"start_bar": 2, "end_bar": 4, "target_tracks": ["Bass", 7]}]})",
          2, 10, { "Keys", "Bass" } },
        { "repaired ranges are one-based", R"({"repaired_bar_ranges": [[5, 6]]})", 4, 6, { "Pad" } },
        { "repaired tracks", R"({"repaired_bar_ranges": [[1, 2], ["x", 3], [9]], "repaired_tracks": ["Lead"]})",
          0, 2, { "Lead" } },
        { "an empty target falls through", R"({"regeneration_targets": [{"start_bar": 3, "end_bar": null}],
                                               "repaired_bar_ranges": [[2, 3]]})",
          1, 3, { "Pad" } },
        { "nothing usable keeps the request's", R"({"regeneration_targets": [{"end_bar": 0}], "summary": " s "})",
          10, 12, { "Pad" } },
        { "bar numbers from the backend are clamped",
          R"({"regeneration_targets": [{"start_bar": -4, "end_bar": 1e12}]})", 0, maxRepairBar, { "Pad" } },
    };

    // "Pad" and the requested { 10, 12 } match no track or range in the replies, so seeing them in
    // a plan proves the fallback was used.
    const auto payload = payloadWith ({}, { "Pad" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = readRepairReply (juce::JSON::parse (c.result), payload, { 10, 12 });
        EXPECT_EQ (plan.range.lo, c.lo);
        EXPECT_EQ (plan.range.hi, c.hi);
        EXPECT_EQ (plan.tracks, c.tracks);
    }
}

TEST (SectionRepairRules, ReplyGivesItsActionsAndAtMostFourNotes)
{
    // The blank and the number in applied_changes are there to be skipped, and the second action
    // has no params but still counts.
    const auto result = juce::JSON::parse (R"({
        "daw_actions": [{"tool_name": "Set_Tempo", "params": {"bpm": 96}}, {"tool_name": "mute_track"}],
        "applied_changes": ["one", " ", "two", 3, "three", "four", "five", "six"],
        "summary": "  Planned  "})");

    const auto withCritique = readRepairReply (result, payloadWith ("  too busy  ", {}), { 0, 4 });
    ASSERT_EQ (withCritique.actions.size(), 2u);
    EXPECT_EQ (withCritique.actions[0].toolName, "set_tempo");
    // The trimmed critique comes first and uses up one of the four notes, leaving room for three
    // changes. Without a critique, as below, "four" fits as well.
    EXPECT_EQ (withCritique.notes, "too busy; one; two; three");
    EXPECT_EQ (withCritique.summary, "Planned");

    EXPECT_EQ (readRepairReply (result, payloadWith ({}, {}), { 0, 4 }).notes, "one; two; three; four");
    EXPECT_TRUE (readRepairReply (juce::JSON::parse ("{}"), payloadWith ({}, {}), { 0, 4 }).actions.empty());
}

TEST (SectionRepairRules, PayloadGetsTheGenreAndSessionItLacks)
{
    struct Case
    {
        const char* name;
        juce::String genre, session;
        FeedbackDefaults defaults;
        const char *expectedGenre, *expectedSession;
    };
    // Each row's defaults hold two genres and then two session names, and the first non-empty one
    // of each pair wins. A blank such as " " counts as lacking, just like "unknown" and "default".
    const Case cases[] = {
        { "kept when given", "trap", "s1", { "lofi", "house", "song", "t" }, "trap", "s1" },
        { "last result's genre, project name", " ", "", { "lofi", "house", "song", "t" }, "lofi", "song" },
        { "placeholders count as lacking", "unknown", "default", { "", "house", "", "thread-7" }, "house", "thread-7" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreferenceFeedback payload;
        payload.genreId = c.genre;
        payload.sessionId = c.session;
        fillFeedbackPayload (payload, c.defaults);
        EXPECT_EQ (payload.genreId, c.expectedGenre);
        EXPECT_EQ (payload.sessionId, c.expectedSession);
    }
}
