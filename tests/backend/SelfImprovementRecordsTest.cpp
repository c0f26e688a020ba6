/*
 * Checks how a feedback record is written and how a proposal record is read. The writing tests
 * fill a PreferenceFeedback, call toVar() and compare the key order and the JSON text of single
 * properties; the reading test parses JSON text, passes it to GenrePackProposal::fromVar and looks
 * at the resulting fields. Both lean on tables of named cases, and each case starts from a fresh
 * record, so their order does not matter. The time zone test changes the TZ variable of the whole
 * process and has to put it back before it ends.
 */
#include "backend/GenrePackProposal.h"
#include "backend/PreferenceFeedback.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <limits>

using recordtest::jsonOf;
using recordtest::keysOf;

TEST (PreferenceFeedbackTest, DefaultWritesFiveKeys)
{
    // No field is set here, so the five keys are those written without any input. Joining them
    // checks their order as well as their presence.
    auto written = PreferenceFeedback().toVar();
    EXPECT_EQ (keysOf (written).joinIntoString (","), "schema_version,session_id,timestamp_utc,genre_id,signal_type");
    EXPECT_EQ (jsonOf (written, "schema_version"), "1");
    EXPECT_EQ (jsonOf (written, "session_id"), "\"default\"");
    EXPECT_EQ (jsonOf (written, "genre_id"), "\"unknown\"");
    EXPECT_EQ (jsonOf (written, "signal_type"), "\"kept\"");

    auto stamp = written["timestamp_utc"].toString();
    SCOPED_TRACE (stamp);
    // Date and time down to the millisecond take 23 characters, as in 2026-03-09T07:05:03.042, and
    // the zone takes at least one more. This is an ASSERT because the indexing below relies on the
    // length.
    ASSERT_GE (stamp.length(), 24);
    EXPECT_TRUE (stamp.substring (0, 23).containsOnly ("0123456789-T:."));
    EXPECT_EQ (stamp[10], 'T');
    EXPECT_EQ (stamp[19], '.');
    // Both zone forms pass, a Z or a numeric offset such as +05:45, so the result does not hinge
    // on the zone of the machine running the test.
    EXPECT_TRUE (stamp.endsWith ("Z") || stamp.substring (23).containsOnly ("+-0123456789:"));
}

TEST (PreferenceFeedbackTest, WritesOnlyValuesInRange)
{
    struct Case
    {
        const char* name;
        std::function<void (PreferenceFeedback&)> setup;
        const char* key;
        // Compared with the JSON text of the property, so strings carry their own quotes and 1.0
        // differs from 1. A bare dash is not valid JSON, so it cannot be mistaken for a written
        // value.
        juce::String expected;   // "-" = absent
    };

    // Comparisons with NaN are false, so a check that only rejects values below or above the
    // limits would let it through. The NaN case pins that the key is left out.
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // The cases sit on the edges: a label of -1 is written but 0 and 2 are not, a dwell of 0
    // counts but -0.5 does not, a reward of 1.0 passes and 1.01 fails. Bar ranges are repaired
    // instead of dropped: { 5, 2 } is swapped to [2, 5], { -3, 4 } is raised to [0, 4] and { -5,
    // -1 } ends as [0, 0].
    const Case cases[] = {
        { "label 2", [] (auto& f) { f.binaryLabel = 2; }, "binary_label", "-" },
        { "label 0", [] (auto& f) { f.binaryLabel = 0; }, "binary_label", "-" },
        { "label -1", [] (auto& f) { f.binaryLabel = -1; }, "binary_label", "-1" },
        { "dwell 0", [] (auto& f) { f.dwellSeconds = 0.0; }, "dwell_seconds", "0.0" },
        { "dwell -0.5", [] (auto& f) { f.dwellSeconds = -0.5; }, "dwell_seconds", "-" },
        { "dwell infinite", [] (auto& f) { f.dwellSeconds = std::numeric_limits<double>::infinity(); }, "dwell_seconds", "-" },
        { "reward 1", [] (auto& f) { f.verifierReward = 1.0; }, "verifier_reward", "1.0" },
        { "reward 1.01", [] (auto& f) { f.verifierReward = 1.01; }, "verifier_reward", "-" },
        { "reward -1", [] (auto& f) { f.verifierReward = -1.0; }, "verifier_reward", "-" },
        { "reward NaN", [=] (auto& f) { f.verifierReward = nan; }, "verifier_reward", "-" },
        { "blank opinion", [] (auto& f) { f.opinionMarkdown = "  \n\t "; }, "opinion_markdown", "-" },
        { "opinion trimmed", [] (auto& f) { f.opinionMarkdown = "\n **Loud** kick \n"; }, "opinion_markdown", "\"**Loud** kick\"" },
        { "bar ranges", [] (auto& f) { f.highlightedBarRanges = { { 5, 2 }, { -3, 4 }, { -5, -1 } }; },
          "highlighted_bar_ranges", "[[2, 5], [0, 4], [0, 0]]" },
        { "sections of blanks only", [] (auto& f) { f.highlightedSections = { "" }; }, "highlighted_sections", "-" },
        { "sections", [] (auto& f) { f.highlightedSections = { "Verse", "", "Hook" }; }, "highlighted_sections",
          "[\"Verse\", \"Hook\"]" },
        { "tracks", [] (auto& f) { f.highlightedTracks = { "", "track_2" }; }, "highlighted_tracks", "[\"track_2\"]" },
        { "empty session id", [] (auto& f) { f.sessionId = ""; }, "session_id", "\"default\"" },
        { "given timestamp", [] (auto& f) { f.timestampUtc = "2026-01-01T00:00:00.000Z"; }, "timestamp_utc",
          "\"2026-01-01T00:00:00.000Z\"" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreferenceFeedback feedback;
        c.setup (feedback);
        auto written = feedback.toVar();

        // hasProperty tells a missing key from one written with a null value, which a comparison
        // of the text alone might blur.
        if (c.expected == "-")
            EXPECT_FALSE (written.hasProperty (c.key));
        else
            EXPECT_EQ (jsonOf (written, c.key), c.expected);
    }

    // Each optional field gets a value that passes its check, since one rejected value would drop
    // its key from the list. The joined text then fixes the place of the optional keys among the
    // five constant ones.
    PreferenceFeedback full;
    full.feedbackId = "f";
    full.binaryLabel = 1;
    full.planHash = full.chosenPlanHash = full.rejectedPlanHash = "h";
    full.dwellSeconds = 3.0;
    full.verifierReward = 0.5;
    full.providerTag = "local";
    full.opinionMarkdown = "ok";
    full.highlightedSections = { "A" };
    full.highlightedBarRanges = { { 1, 2 } };
    full.highlightedTracks = { "t" };
    EXPECT_EQ (keysOf (full.toVar()).joinIntoString (","),
               "schema_version,feedback_id,session_id,timestamp_utc,genre_id,signal_type,binary_label,plan_hash,"
               "chosen_plan_hash,rejected_plan_hash,dwell_seconds,verifier_reward,provider_tag,opinion_markdown,"
               "highlighted_sections,highlighted_bar_ranges,highlighted_tracks");
}

TEST (PreferenceFeedbackTest, FormatsLocalTimeWithItsOffset)
{
    struct Case
    {
        const char* zone;   // POSIX TZ: the offset is west of UTC
        juce::String suffix;
    };

    // POSIX counts offsets west of UTC as positive, so the signs flip: XST-5:45 is ahead of UTC
    // and gives +05:45, while YST3:30 is behind it and gives -03:30. In the last case the hour
    // part is 0, which cannot carry a sign by itself.
    const Case cases[] = {
        { "UTC0", "Z" },
        { "XST-5:45", "+05:45" },
        { "YST3:30", "-03:30" },
        { "ZST0:30", "-00:30" },   // under an hour west must keep its minus
    };

    const char* previous = std::getenv ("TZ");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards the old
    // pointer is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = previous != nullptr ? previous : "";

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        setenv ("TZ", c.zone, 1);
        // Makes the C library read TZ again, so that the conversion of local time below uses the
        // zone of this case.
        tzset();

        // The month argument counts from 0, so 2 is March. The small numbers exercise the zero
        // padding, with 42 milliseconds becoming .042. The clock reading is the same in each zone,
        // so only the suffix differs.
        auto time = juce::Time (2026, 2, 9, 7, 5, 3, 42, true);   // 9 March, local time
        EXPECT_EQ (formatIsoLocalTime (time), "2026-03-09T07:05:03.042" + c.suffix);
    }

    // A failed EXPECT does not leave the test, so this also runs after a failed case. Without it
    // later tests in the process would run in the last zone of the table.
    if (previous != nullptr)
        setenv ("TZ", saved.c_str(), 1);
    else
        unsetenv ("TZ");

    tzset();
}

TEST (GenrePackProposalTest, ReadsWithAlternativeKeys)
{
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (const GenrePackProposal&)> check;
    };

    const Case cases[] = {
        { "not an object", "[1]",
          [] (auto& p)
          {
              // Input that is not an object gives the default values, and by default a proposal
              // needs human approval.
              EXPECT_EQ (p.status, "pending");
              EXPECT_TRUE (p.requiresHumanApproval);
              EXPECT_TRUE (p.zeroRegression);
              EXPECT_FALSE (p.hasScores);
          } },
        { "empty status, counts from alternatives",
          "{\"status\": \"\", \"signal_count\": 0, \"supporting_signals\": 7, \"distinct_sessions\": \"3\"}",
          [] (auto& p)
          {
              EXPECT_EQ (p.status, "pending");
              // A signal_count of 0 counts as not given, so supporting_signals supplies the 7. The
              // session count arrives as the text "3" and is converted.
              EXPECT_EQ (p.signalCount, 7);
              EXPECT_EQ (p.sessionCount, 3);
              EXPECT_TRUE (p.requiresHumanApproval);
          } },
        { "alternative texts",
          "{\"id\": \"p9\", \"current_version\": \"1.0\", \"target_version\": \"1.1\", \"rationale\": \"why\", "
          "\"requires_human_approval\": false, \"before_fields\": {\"a\": 1}, \"after_fields\": \"x\"}",
          [] (auto& p)
          {
              EXPECT_EQ (p.proposalId, "p9");
              EXPECT_EQ (p.baseVersion, "1.0");
              EXPECT_EQ (p.proposedVersion, "1.1");
              EXPECT_EQ (p.summary, "why");
              EXPECT_FALSE (p.requiresHumanApproval);
              EXPECT_EQ (util::toJson (p.fieldsBefore), "{\"a\": 1}");
              // after_fields holds a string where an object is wanted, so the field stays void
              // instead of keeping the text.
              EXPECT_TRUE (p.fieldsAfter.isVoid());
          } },
        { "diff lines as text blocks the other keys", "{\"diff_lines\": \"a\", \"diffs\": [\"b\"]}",
          [] (auto& p) { EXPECT_TRUE (p.fieldChanges.empty()); } },
        { "a diffs element that is a line", "{\"diffs\": [\"bpm 90 -> 92\", 4]}",
          [] (auto& p)
          {
              // ASSERT returns from this lambda only: it keeps the indexing below in range, and
              // the remaining cases still run.
              ASSERT_EQ (p.fieldChanges.size(), 2u);
              EXPECT_EQ (p.fieldChanges[0].line, "bpm 90 -> 92");
              EXPECT_EQ (p.fieldChanges[0].path, "");
              EXPECT_EQ (p.fieldChanges[0].before, "");
              // The number 4 is no usable line, yet it keeps its place as an empty entry, which is
              // why the size above is 2.
              EXPECT_EQ (p.fieldChanges[1].line, "");
          } },
        { "changes with alternative keys",
          "{\"changes\": [{\"field\": \"\", \"key\": \"swing\", \"old_value\": 3, \"from\": 4, \"to\": null, "
          "\"new_value\": [1, 2], \"reason\": \"groove\"}, {\"path\": \"p\", \"before\": {\"x\": 1}, \"old_value\": 2}]}",
          [] (auto& p)
          {
              ASSERT_EQ (p.fieldChanges.size(), 2u);
              // An empty "field" is passed over in favour of "key".
              EXPECT_EQ (p.fieldChanges[0].path, "swing");
              // old_value is taken before "from", so 3 wins over 4. Values that are not strings
              // are kept as their JSON text.
              EXPECT_EQ (p.fieldChanges[0].before, "3");
              // A null "to" counts as missing, and new_value is used instead.
              EXPECT_EQ (p.fieldChanges[0].after, "[1, 2]");
              EXPECT_EQ (p.fieldChanges[0].rationale, "groove");
              EXPECT_EQ (p.fieldChanges[1].before, "{\"x\": 1}");
              EXPECT_EQ (p.fieldChanges[1].after, "");
          } },
        { "pareto scores object",
          "{\"pareto_scores\": {\"genre_adherence\": 0.8, \"producer_keep_rate\": \"0.6\", \"diversity_entropy\": 1.2, "
          "\"pareto_dominates\": true, \"zero_regression\": false}, \"pareto\": {\"genre_adherence\": 0.1}}",
          [] (auto& p)
          {
              EXPECT_TRUE (p.hasScores);
              // pareto_scores is preferred to pareto, so the 0.1 given there is ignored.
              EXPECT_DOUBLE_EQ (p.genreAdherence, 0.8);
              EXPECT_DOUBLE_EQ (p.producerKeepRate, 0.6);
              EXPECT_DOUBLE_EQ (p.diversityEntropy, 1.2);
              EXPECT_TRUE (p.dominates);
              EXPECT_FALSE (p.zeroRegression);
          } },
        { "pareto fallback key", "{\"pareto_scores\": 3, \"pareto\": {\"genre_adherence\": 0.1}}",
          [] (auto& p)
          {
              // pareto_scores is a number here, not an object, so the scores come from pareto.
              // zero_regression is missing there and keeps its default of true.
              EXPECT_TRUE (p.hasScores);
              EXPECT_DOUBLE_EQ (p.genreAdherence, 0.1);
              EXPECT_TRUE (p.zeroRegression);
          } },
        { "scores on the proposal itself", "{\"producer_keep_rate\": 0.4, \"diversity_entropy\": 2}",
          [] (auto& p)
          {
              // With neither scores object present, score keys on the proposal itself are enough
              // to set hasScores.
              EXPECT_TRUE (p.hasScores);
              EXPECT_DOUBLE_EQ (p.producerKeepRate, 0.4);
              EXPECT_DOUBLE_EQ (p.diversityEntropy, 2.0);
          } },
        { "notes without blanks", "{\"negative_pattern_notes\": [\"\", \"no clap on 1\"]}",
          [] (auto& p) { EXPECT_EQ (p.negativePatternNotes, juce::StringArray ({ "no clap on 1" })); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (GenrePackProposal::fromVar (util::parseJson (c.json)));
    }
}
